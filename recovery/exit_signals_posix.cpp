// POSIX: SIGINT, SIGTERM and SIGHUP are held back in every thread and taken
// by sigwait in a thread of their own.
#include "recovery/exit_signals.h"

#include <csignal>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {

void (*run_before_exit)() = nullptr;

sigset_t exit_signals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

void signal_loop() {
    sigset_t set = exit_signals();
    int signal = 0;
    while (sigwait(&set, &signal) != 0) {}
    run_before_exit();
    std::signal(signal, SIG_DFL);
    sigset_t just;
    sigemptyset(&just);
    sigaddset(&just, signal);
    ::kill(::getpid(), signal);
    pthread_sigmask(SIG_UNBLOCK, &just, nullptr);
    // The default action ends the process above; should it not, the status
    // a shell gives for the signal.
    ::_exit(128 + signal);
}

} // namespace

void yield_to_the_poll() {
    // A batch thread at nice 10: a write (about a millisecond of processor
    // time before it waits for the disk) never lands in the middle of a
    // stroke's drawing.
    sched_param none{};
    pthread_setschedparam(pthread_self(), SCHED_BATCH, &none);
    ::setpriority(PRIO_PROCESS, id_t(::gettid()), 10); // a thread of its own: its own nice value
}

void take_exit_signals(void (*before_exit)()) {
    sigset_t set = exit_signals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    if (run_before_exit) return;
    run_before_exit = before_exit;
    std::thread(signal_loop).detach(); // runs until the process ends; never joined
}
