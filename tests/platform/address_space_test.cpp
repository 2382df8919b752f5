// Address space reserved, backed, readied and given back, seen through which pages are resident.
#include "platform/address_space.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <vector>

namespace korvelin::platform {
namespace {

// Whether each page of [at, at + pages pages) is resident.
std::vector<bool> Resident(char* at, std::size_t pages, std::size_t page) {
  std::vector<unsigned char> flags(pages);
  if (::mincore(at, pages * page, flags.data()) != 0) {
    ADD_FAILURE() << "mincore failed";
    return std::vector<bool>(pages, false);
  }
  std::vector<bool> resident;
  for (unsigned char flag : flags) resident.push_back((flag & 1) != 0);
  return resident;
}

TEST(AddressSpace, ReadyingTakesOnlyThePagesWhollyInsideAndKeepsWhatTheyHold) {
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  constexpr std::size_t kPages = 6;
  auto* at = static_cast<char*>(ReserveAddressSpace(kPages * page));
  ASSERT_NE(at, nullptr);
  ASSERT_TRUE(CommitAddressSpace(at, kPages * page));
  EXPECT_EQ(Resident(at, kPages, page), std::vector<bool>(kPages, false));

  // The last page alone, on a page: a system that readies nothing (a kernel before Linux 5.14)
  // has nothing more to check.
  PrefaultPages(at + 5 * page, page);
  if (!Resident(at, kPages, page)[5]) GTEST_SKIP() << "this system does not ready pages ahead";

  at[3 * page] = 'x';
  // From inside page 0 to the end of page 3: page 0 and page 4 stay as they were.
  PrefaultPages(at + 100, 4 * page - 100);
  EXPECT_EQ(Resident(at, kPages, page), (std::vector<bool>{false, true, true, true, false, true}));
  EXPECT_EQ(at[3 * page], 'x');
  EXPECT_EQ(at[page], 0);

  DiscardPages(at, kPages * page);
  EXPECT_EQ(Resident(at, kPages, page), std::vector<bool>(kPages, false));
  EXPECT_EQ(at[3 * page], 0);
  ::munmap(at, kPages * page);
}

}  // namespace
}  // namespace korvelin::platform
