"""Glass to glass: from the test pattern's capture time to the peer's screen.

Two copies call each other on this machine (127.0.0.2 and 127.0.0.3, the
"Test pattern" camera at 176 x 144, VideoQuality 7) at each line speed
asked (default 0, 2 and 4). Every 0.3 s the caller is asked for a snapshot
of the peer picture it shows (command 1017); the picture's capture time,
read by build/bench/test_pattern_code from the code of blocks the test
pattern draws (video/README.md), is compared with the real-time clock when
the snapshot file was written. Prints per line speed the median and
largest delay and how many snapshots could be read. Run by
bench/glass_to_glass.sh in a private network namespace.

Usage: glass_to_glass.py [snapshots per speed, default 30] [speeds, default 0 2 4]
"""
import glob
import os
import statistics
import subprocess
import sys
import tempfile
import time

from phone_copy import ADDRESSES, PHONE, ROOT, start_copy, stop_copies, wait_for

COUNT = int(sys.argv[1]) if len(sys.argv) > 1 else 30
SPEEDS = [int(s) for s in sys.argv[2:]] or [0, 2, 4]
CODE_READER = os.path.join(ROOT, "build", "bench", "test_pattern_code")


def read_code(path):
    """(frame counter, capture ms) of the test pattern's code in a saved
    snapshot, or None when the picture carries no readable code."""
    answer = subprocess.run([CODE_READER, path], capture_output=True, text=True)
    if answer.returncode == 1:
        return None
    if answer.returncode != 0:
        raise RuntimeError(f"test_pattern_code: {answer.stderr}")
    counter, clock = answer.stdout.split()
    return int(counter), int(clock)


def one_speed(work, speed):
    homes = [os.path.join(work, f"s{speed}-{i}") for i in range(2)]
    callee, callee_trace, _ = start_copy(homes[1], ADDRESSES[1], speed, 176, 144, [])
    wait_for(callee_trace, "control listening")
    caller, caller_trace, caller_env = start_copy(homes[0], ADDRESSES[0], speed, 176, 144, [f"x,{ADDRESSES[1]}"])
    delays, unread = [], 0
    try:
        wait_for(caller_trace, "video first peer frame decoded", 30)
        time.sleep(3)
        for _ in range(COUNT):
            for old in glob.glob(os.path.join(homes[0], "*.bmp")):
                os.remove(old)
            answer = subprocess.run([PHONE, "--command", "1017"], env=caller_env, cwd=homes[0],
                                    capture_output=True, text=True)
            if answer.returncode != 0:
                raise RuntimeError(f"command 1017: {answer.stdout} {answer.stderr} " + open(caller_trace).read()[-600:])
            files = glob.glob(os.path.join(homes[0], "*.bmp"))
            code = read_code(files[0]) if files else None
            # When the phone wrote the picture it showed, on the real-time clock.
            taken = (os.stat(files[0]).st_mtime_ns // 1000000) & 0xFFFF if files else 0
            if code is None:
                unread += 1
            else:
                delays.append((taken - code[1]) & 0xFFFF)
            time.sleep(0.3)
    finally:
        stop_copies(caller, callee)
    return delays, unread


def main():
    work = tempfile.mkdtemp(prefix="glass-to-glass.")
    print("glass to glass, 176 x 144 test pattern, VideoQuality 7: capture time in the peer picture shown")
    print(f"{'speed':>5} {'median':>9} {'largest':>9} {'read':>6}")
    for speed in SPEEDS:
        delays, unread = one_speed(work, speed)
        median = statistics.median(delays) if delays else -1
        print(f"{speed:5d} {median:6.0f} ms {max(delays, default=-1):6d} ms {len(delays):3d}/{len(delays) + unread}",
              flush=True)


if __name__ == "__main__":
    main()
