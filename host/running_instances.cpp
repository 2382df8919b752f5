/*
 * Keeps this process's registrations in one table keyed by cookie, which Attach searches by ProgID
 * before it turns to AttachRunningElsewhere.
 */
#include "host/running_instances.h"

#include <map>

#include "host/running_elsewhere.h"

namespace korvelin::host {
namespace {

struct Entry {
  std::string progId;
  std::shared_ptr<AcadApplication> application;
};

std::map<int, Entry>& Table() {
  static std::map<int, Entry> table;
  return table;
}

int& NextCookie() {
  static int next = 1;
  return next;
}

}  // namespace

int RunningInstances::Register(const std::string& progId,
                               std::shared_ptr<AcadApplication> application) {
  auto& table = Table();
  // Erasing the earlier entry leaves its cookie stale; since cookies count upwards, revoking it
  // later does not remove the new registration.
  for (auto it = table.begin(); it != table.end();) {
    it = it->second.progId == progId ? table.erase(it) : std::next(it);
  }
  const int cookie = NextCookie()++;
  table.emplace(cookie, Entry{progId, std::move(application)});
  return cookie;
}

void RunningInstances::Revoke(int cookie) { Table().erase(cookie); }

std::shared_ptr<AcadApplication> RunningInstances::Attach(const std::string& progId) {
  for (const auto& [cookie, entry] : Table()) {
    // An entry holding a null application counts as not registered.
    if (entry.progId == progId && entry.application) return entry.application;
  }
  return AttachRunningElsewhere(progId);
}

}  // namespace korvelin::host
