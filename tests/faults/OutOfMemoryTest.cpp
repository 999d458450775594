// A failed allocation anywhere in the program, once it watches its
// resources: one line on standard error and exit status 1, from whichever
// thread and however the failure is raised. Anything else uncaught still
// aborts as before, with the runtime's own account.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/shell/Resources.h"

namespace {

struct Failure {
  const char* name;
  std::function<void()> raise;
  bool ownAllocator = false;  // fails in the C library's allocator, which a sanitizer replaces
};

// As far as an exception goes that nothing in the program catches.
void Uncaught(const std::function<void()>& raise) noexcept { raise(); }

void* volatile g_kept = nullptr;  // the allocation must not be optimized away

const Failure kFailures[] = {
    {"OperatorNewFindsNoMemory", [] { g_kept = ::operator new (std::size_t{1} << 62); }, true},
    // Qt's containers throw their own, past the new handler.
    {"BadAllocThrown", [] { Uncaught([] { throw std::bad_alloc(); }); }},
    {"BadAllocInAnotherThread", [] { std::thread([] { throw std::bad_alloc(); }).join(); }},
};

class OutOfMemory : public ::testing::TestWithParam<Failure> {};

TEST_P(OutOfMemory, EndsWithOneLineAndStatusOne) {
#if defined(__SANITIZE_ADDRESS__)
  if (GetParam().ownAllocator) GTEST_SKIP() << "the sanitizer's allocator reports this itself";
#endif
  EXPECT_EXIT(
      {
        WatchResources("vondrel32");
        GetParam().raise();
      },
      ::testing::ExitedWithCode(1), "^vondrel32: out of memory\n$");
}

INSTANTIATE_TEST_SUITE_P(Failures, OutOfMemory, ::testing::ValuesIn(kFailures),
                         [](const ::testing::TestParamInfo<Failure>& c) { return std::string(c.param.name); });

TEST(OutOfMemory, AnyOtherUncaughtExceptionStillAborts) {
  EXPECT_DEATH(
      {
        WatchResources("vondrel32");
        Uncaught([] { throw std::runtime_error("not memory"); });
      },
      "std::runtime_error");
}

}  // namespace
