/*
 * Checks how the program ends: with a status, by a signal at a safe point, by a second signal, and
 * with a signal ignored from the start. Registrations and handlers belong to the whole process, so
 * a test either swaps the last step for a function that throws, or lets a death test or forked
 * child do the ending and looks at it from outside. Markers written to standard error show which
 * cleanups ran, and when.
 */
#include "platform/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace wf {
namespace {

struct Terminated {
    int status;
};

// Throwing is how this handler leaves without returning, as terminate_program requires; the
// exception carries the status to the test's catch.
[[noreturn]] void throw_status(int status) { throw Terminated{status}; }

int cleanup_calls = 0;
void count_cleanup() { ++cleanup_calls; }

void announce_cleanup() {
    const char text[] = "terminal restored\n";
    ssize_t ignored = write(2, text, sizeof text - 1);
    (void)ignored;
}

TEST(ProcessTest, TerminateRunsCleanupsOnceThenEnds) {
    TerminationHandler previous = set_termination_handler(throw_status);
    cleanup_calls = 0;
    register_cleanup(count_cleanup);
    register_cleanup(count_cleanup);
    try {
        terminate_program(6);
        FAIL() << "terminate_program returned";
    } catch (const Terminated& terminated) {
        EXPECT_EQ(terminated.status, 6);
    }
    EXPECT_EQ(cleanup_calls, 2);
    // The first call used up the registered cleanups, so the count stays 2 while the new status
    // still arrives.
    try {
        terminate_program(14);
    } catch (const Terminated& terminated) {
        EXPECT_EQ(terminated.status, 14);
    }
    EXPECT_EQ(cleanup_calls, 2);
    set_termination_handler(previous);
}

void announce_emergency() {
    const char text[] = "emergency path\n";
    ssize_t ignored = write(2, text, sizeof text - 1);
    (void)ignored;
}

// The handler only records the signal: the program goes on to its next safe point, which runs
// the cleanups and ends it as the signal would.
TEST(ProcessDeathTest, SignalsEndTheProgramAtTheSafePointAfterTheCleanups) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        // Status 1 would mean that the signal was not recorded, 2 that the safe point returned;
        // neither passes for a death by the signal.
        EXPECT_EXIT(
            {
                register_cleanup(announce_cleanup);
                install_signal_handlers();
                raise(signal_number);
                if (!signal_pending()) _exit(1);
                const char text[] = "after the handler\n";
                ssize_t ignored = write(2, text, sizeof text - 1);
                (void)ignored;
                signal_safe_point();
                _exit(2);
            },
            ::testing::KilledBySignal(signal_number), "after the handler\nterminal restored");
    }
}

// A second signal before the safe point: the emergency path, with none of the ordinary cleanups.
TEST(ProcessDeathTest, ASecondSignalTakesTheEmergencyPath) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The second signal, SIGINT, must be the one that kills. The anchored pattern covers all of
    // standard error, so a line from announce_cleanup would fail it.
    EXPECT_EXIT(
        {
            register_cleanup(announce_cleanup);
            register_emergency_cleanup(announce_emergency);
            install_signal_handlers();
            raise(SIGTERM);
            raise(SIGINT);
            _exit(2);
        },
        ::testing::KilledBySignal(SIGINT), "^emergency path\n$");
}

// The children and directories registered for the end go with every end of the program.
TEST(ProcessTest, RegisteredChildrenEndAndDirectoriesGoAtTheEnd) {
    char pattern[] = "/tmp/wrenfold-exit-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string directory = pattern;
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t run = fork();
    ASSERT_GE(run, 0);
    if (run == 0) {
        // Forked before the handlers are installed below, so the child waits without them.
        const pid_t child = fork();
        if (child == 0) {
            for (;;) pause();
        }
        // With a file inside, a plain rmdir would not be enough to remove the directory.
        FILE* file = std::fopen((directory + "/inside").c_str(), "w");
        if (file != nullptr) std::fclose(file);
        register_exit_child(child);
        register_exit_directory(directory);
        // Sent before the signal is raised, since this process does not outlive the safe point.
        [[maybe_unused]] ssize_t sent = write(report[1], &child, sizeof child);
        install_signal_handlers();
        raise(SIGTERM);
        signal_safe_point();
        _exit(2);
    }
    close(report[1]);
    pid_t child = 0;
    ASSERT_EQ(read(report[0], &child, sizeof child), static_cast<ssize_t>(sizeof child));
    close(report[0]);
    int status = 0;
    ASSERT_EQ(waitpid(run, &status, 0), run);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_NE(access(directory.c_str(), F_OK), 0);
    EXPECT_NE(kill(child, 0), 0);  // ended and reaped
}

TEST(ProcessDeathTest, SignalIgnoredFromTheStartStaysIgnored) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // SIGHUP must be ignored before the handlers are installed, as that is the state they have to
    // respect; the raise then changes nothing and the ordinary end with status 3 is reached.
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
