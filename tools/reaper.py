#!/usr/bin/env python3
"""Runs a command as the subreaper of everything it starts, so that the daemons it leaves behind
(the test agents a test starts and stops) end as this process's children and their CPU time
counts in its own children's, where the test command's stage table reads it.

Usage: reaper.py COMMAND [ARGUMENT...]; exits with the command's status."""
import ctypes
import os
import signal
import subprocess
import sys
import time

PR_SET_CHILD_SUBREAPER = 36


def children():
    """The processes whose parent is this one."""
    mine = str(os.getpid())
    found = []
    for entry in os.listdir('/proc'):
        if not entry.isdigit():
            continue
        try:
            with open('/proc/%s/stat' % entry) as stat:
                fields = stat.read().rsplit(')', 1)[1].split()
        except OSError:
            continue
        if fields[1] == mine and fields[0] != 'Z':
            found.append(int(entry))
    return found


def main():
    if ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        sys.exit('reaper.py: cannot become a subreaper: ' + os.strerror(ctypes.get_errno()))
    status = subprocess.call(sys.argv[1:])
    # What still runs was left behind: stopped, then reaped with every zombie.
    for sig in (signal.SIGTERM, signal.SIGKILL):
        left = children()
        for pid in left:
            try:
                os.kill(pid, sig)
            except ProcessLookupError:
                pass
        for _ in range(50):
            if not children():
                break
            time.sleep(0.1)
    while True:
        try:
            os.wait()
        except ChildProcessError:
            break
    sys.exit(status)


if __name__ == '__main__':
    main()
