// A PlotSource over a handful of hand-made entities, layers and blocks, for front-end tests.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/plot/plot_source.h"

namespace korvelin::engine::plot::testing {

class FakePlotSource : public PlotSource {
 public:
  struct Block {
    geometry::Vec3 basePoint;
    std::vector<PlotEntity> entities;
  };

  // Adds an entity to `list` (the space, or a block's entities) and returns it for tweaking.
  PlotEntity& Add(std::vector<PlotEntity>& list, geometry::Shape shape, std::string layer = "0",
                  int colour = kColourByLayer) {
    shapes_.push_back(std::move(shape));
    names_.push_back(std::move(layer));
    PlotEntity entity;
    entity.shape = &shapes_.back();
    entity.layer = names_.back();
    entity.colour = colour;
    list.push_back(std::move(entity));
    return list.back();
  }
  PlotEntity& Add(geometry::Shape shape, std::string layer = "0", int colour = kColourByLayer) {
    return Add(space, std::move(shape), std::move(layer), colour);
  }

  void VisitSpace(const geometry::Box& /*box*/, const EntityVisitor& visit) const override {
    ++spaceVisits;
    for (const PlotEntity& entity : space) visit(entity);
  }

  bool VisitBlock(std::string_view name, geometry::Vec3& basePoint,
                  const EntityVisitor& visit) const override {
    const auto found = blocks.find(std::string(name));
    if (found == blocks.end()) return false;
    basePoint = found->second.basePoint;
    for (const PlotEntity& entity : found->second.entities) visit(entity);
    return true;
  }

  std::vector<PlotViewport> Viewports() const override { return viewports; }

  void VisitModelSpace(const geometry::Box& box, const EntityVisitor& visit) const override {
    modelBoxes.push_back(box);
    for (const PlotEntity& entity : model) visit(entity);
  }

  PlotLayer Layer(std::string_view name) const override {
    const auto found = layers.find(std::string(name));
    return found == layers.end() ? PlotLayer{} : found->second;
  }

  std::string FontName(std::string_view styleName) const override {
    return styleName.empty() ? "Arial" : std::string(styleName) + " Font";
  }

  std::vector<PlotEntity> space;
  // For a paper space: its viewports and the model space they show.
  std::vector<PlotViewport> viewports;
  std::vector<PlotEntity> model;
  mutable std::vector<geometry::Box> modelBoxes;  // the box of each model space visit
  std::map<std::string, Block> blocks;
  std::map<std::string, PlotLayer> layers;
  mutable int spaceVisits = 0;

 private:
  std::deque<geometry::Shape> shapes_;
  std::deque<std::string> names_;
};

}  // namespace korvelin::engine::plot::testing
