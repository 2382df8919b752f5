// A point in drawing units: three doubles, handed to the host as an array of three.
// Every point the component computes for windows and boxes has z = 0.
#pragma once

namespace korvelin {

struct Point {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;

  friend bool operator==(const Point&, const Point&) = default;
};

}  // namespace korvelin
