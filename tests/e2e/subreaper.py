#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Run COMMAND as a session's process manager would: every process it starts
and leaves behind (a program a launcher started and did not wait for) becomes
a child of this one instead of init's, so its exit status is seen and it is
reaped when it ends. Writes "PID STATUS" to ENDED_FILE as each ends (STATUS:
the exit status, or -SIGNAL); exits once all have ended, with COMMAND's status.
Usage: subreaper.py ENDED_FILE COMMAND [ARG...]"""
import ctypes
import os
import signal
import sys

PR_SET_CHILD_SUBREAPER = 36


def main():
    ended_file, command = sys.argv[1], sys.argv[2:]
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        sys.exit("subreaper.py: prctl: " + os.strerror(ctypes.get_errno()))
    first = os.fork()
    if first == 0:
        try:
            # As a shell would start it: Python ignores these two.
            signal.signal(signal.SIGPIPE, signal.SIG_DFL)
            signal.signal(signal.SIGXFSZ, signal.SIG_DFL)
            os.execvp(command[0], command)
        finally:
            os._exit(127)
    result = 127
    with open(ended_file, "a", buffering=1) as ended:
        while True:
            try:
                pid, status = os.wait()
            except ChildProcessError:
                break
            code = os.waitstatus_to_exitcode(status)
            print(pid, code, file=ended)
            if pid == first:
                result = code
    sys.exit(result if result >= 0 else 128 - result)


main()
