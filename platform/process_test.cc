/*
 * Tests how the program ends. One test stays in the process: its termination handler throws, so
 * control comes back and the cleanup counter can be read. The death tests let a child process
 * really end and check its exit status or killing signal, with the cleanup's text on standard
 * error as proof that it ran.
 */
#include "platform/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>

namespace wf {
namespace {

struct Terminated {
    int status;
};

// Throwing unwinds out of terminate_program, so the test goes on and reads the status from the
// exception.
[[noreturn]] void throw_status(int status) { throw Terminated{status}; }

int cleanup_calls = 0;
void count_cleanup() { ++cleanup_calls; }

void announce_cleanup() {
    const char text[] = "terminal restored\n";
    // Descriptor 2 is the stream a death test matches; the length leaves out the closing NUL. A
    // plain write may also be called from a signal handler, unlike stdio.
    ssize_t ignored = write(2, text, sizeof text - 1);
    (void)ignored;
}

TEST(ProcessTest, TerminateRunsCleanupsOnceThenEnds) {
    TerminationHandler previous = set_termination_handler(throw_status);
    cleanup_calls = 0;
    register_cleanup(count_cleanup);
    // Registering the same function again counts separately: two calls are expected below.
    register_cleanup(count_cleanup);
    try {
        terminate_program(6);
        FAIL() << "terminate_program returned";
    } catch (const Terminated& terminated) {
        EXPECT_EQ(terminated.status, 6);
    }
    EXPECT_EQ(cleanup_calls, 2);
    try {
        // Ending a second time still reports the new status, but the count stays at 2.
        terminate_program(14);
    } catch (const Terminated& terminated) {
        EXPECT_EQ(terminated.status, 14);
    }
    EXPECT_EQ(cleanup_calls, 2);
    set_termination_handler(previous);
}

TEST(ProcessDeathTest, SignalsRunCleanupsAndEndAsTheSignal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        EXPECT_EXIT(
            {
                register_cleanup(announce_cleanup);
                install_signal_handlers();
                raise(signal_number);
            },
            ::testing::KilledBySignal(signal_number), "terminal restored");
    }
}

TEST(ProcessDeathTest, SignalIgnoredFromTheStartStaysIgnored) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Exit code 3 is reached only if raise(SIGHUP) did nothing, which shows that the ignored
    // signal was left alone.
    EXPECT_EXIT(
        {
            signal(SIGHUP, SIG_IGN);
            install_signal_handlers();
            raise(SIGHUP);
            terminate_program(3);
        },
        ::testing::ExitedWithCode(3), "");
}

TEST(ProcessDeathTest, TerminateExitsWithTheStatus) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            register_cleanup(announce_cleanup);
            terminate_program(21);
        },
        ::testing::ExitedWithCode(21), "terminal restored");
}

}  // namespace
}  // namespace wf
