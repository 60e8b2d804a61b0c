"""Where a call's CPU and task switches go, thread by thread.

Two copies call each other on this machine (127.0.0.2 and 127.0.0.3) at
352 x 288 with the "Test pattern" camera, WAV-file speech both ways, the
echo canceller and noise suppressor off, both painting under the xcb
platform on an Xvfb of their own (THREADS_DISPLAY, default :96). Over a
window of each call, after the quality has climbed back from the line
budget's start, it reads every thread's CPU time and voluntary and
involuntary task switches from /proc; at the end it names each thread by
the procedure its stack runs (gdb) or the name Qt gave it. Prints per
repetition the CPU ms per call-second of both copies together and their
task switches per second, then min / median / max, and per thread of the
last repetition (both copies summed) switches and CPU ms per second. Run
by bench/call_threads.sh in a private network namespace.

Usage: call_threads.py [seconds per call, default 20] [repetitions, default 3] [VideoQuality, default 2]
"""
import collections
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from phone_copy import ADDRESSES, start_copy, start_x, stop_copies, wait_for

SECONDS = int(sys.argv[1]) if len(sys.argv) > 1 else 20
REPS = int(sys.argv[2]) if len(sys.argv) > 2 else 3
QUALITY = int(sys.argv[3]) if len(sys.argv) > 3 else 2
DISPLAY = os.environ.get("THREADS_DISPLAY", ":96")
# A frame of ours names the thread; the first one found from the outermost in.
PROCEDURE = re.compile(r" in (\w+::\w+Procedure)\b")


def thread_counters(pid):
    """{thread id: (cpu ms, voluntary switches, involuntary switches)}: the
    scheduler's own run time in nanoseconds, not clock ticks, as a thread
    that wakes for a few microseconds rarely holds the processor at a tick."""
    counters = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            run_ns = int(open(f"/proc/{pid}/task/{tid}/schedstat").read().split()[0])
            status = open(f"/proc/{pid}/task/{tid}/status").read()
        except OSError:
            continue  # ended meanwhile
        voluntary = int(re.search(r"^voluntary_ctxt_switches:\s+(\d+)", status, re.M).group(1))
        involuntary = int(re.search(r"^nonvoluntary_ctxt_switches:\s+(\d+)", status, re.M).group(1))
        counters[int(tid)] = (run_ns / 1e6, voluntary, involuntary)
    return counters


def thread_names(pid):
    """{thread id: name}: the worker procedure on its stack, else Qt's name
    for the thread, else the innermost function gdb shows."""
    answer = subprocess.run(["gdb", "-p", str(pid), "-batch", "-nx", "-ex", "set pagination off", "-ex",
                             "thread apply all bt"], capture_output=True, text=True, timeout=120).stdout
    names = {}
    for block in re.split(r"\n(?=Thread \d+ )", answer):
        head = re.match(r"Thread \d+ \(Thread 0x[0-9a-f]+ \(LWP (\d+)\) \"([^\"]*)\"\)", block)
        if not head:
            continue
        tid, given = int(head.group(1)), head.group(2)
        procedures = PROCEDURE.findall(block)
        if tid == pid:
            names[tid] = "UI (main)"
        elif procedures:
            names[tid] = procedures[-1]
        elif given != "kovany-phone":
            names[tid] = given
        else:
            frames = re.findall(r"#\d+ +(?:0x[0-9a-f]+ in )?([\w:~<>]+) \(", block)
            names[tid] = next((f for f in frames if "::" in f), frames[0] if frames else "?")
    return names


def speech_file(work):
    voice = os.path.join(work, "voice.wav")
    subprocess.run(["espeak-ng", "-w", voice, "A call between two copies, speech both ways while pictures flow."],
                   check=True, stderr=subprocess.DEVNULL)
    speech = os.path.join(work, "speech.wav")
    subprocess.run(["sox", voice, "-r", "8000", "-c", "1", "-b", "16", speech, "repeat", str(SECONDS // 2 + 30)],
                   check=True)
    return speech


def one_call(work, speech, rep):
    homes = [os.path.join(work, f"call{rep}-{index}") for index in range(2)]
    callee, callee_trace, _ = start_copy(homes[1], ADDRESSES[1], 4, 352, 288, [], speech, QUALITY, DISPLAY, False)
    wait_for(callee_trace, "control listening")
    caller, caller_trace, _ = start_copy(homes[0], ADDRESSES[0], 4, 352, 288, [f"x,{ADDRESSES[1]}"], speech,
                                         QUALITY, DISPLAY, False)
    try:
        for trace in (caller_trace, callee_trace):
            wait_for(trace, "video first peer frame decoded")
        time.sleep(2 + 2 * QUALITY)  # the quality climbs back a step a second
        pids = [caller.pid, callee.pid]
        before, t0 = [thread_counters(p) for p in pids], time.time()
        time.sleep(SECONDS)
        after, window = [thread_counters(p) for p in pids], time.time() - t0
        per_thread = collections.defaultdict(lambda: [0.0, 0.0, 0.0, 0])
        for pid, start, end in zip(pids, before, after):
            names = thread_names(pid)
            for tid, (cpu, voluntary, involuntary) in end.items():
                was = start.get(tid, (0.0, 0, 0))
                row = per_thread[names.get(tid, "ended or new")]
                row[0] += (voluntary - was[1]) / window
                row[1] += (involuntary - was[2]) / window
                row[2] += (cpu - was[0]) / window
                row[3] += 1
        return per_thread
    finally:
        stop_copies(caller, callee)


def main():
    work = tempfile.mkdtemp(prefix="call-threads.")
    server = start_x(DISPLAY)
    try:
        speech = speech_file(work)
        totals = []
        for rep in range(REPS):
            per_thread = one_call(work, speech, rep)
            voluntary = sum(r[0] for r in per_thread.values())
            involuntary = sum(r[1] for r in per_thread.values())
            cpu = sum(r[2] for r in per_thread.values())
            totals.append((cpu, voluntary + involuntary))
            print(f"repetition {rep + 1}: both copies {cpu:.1f} CPU ms per call-second, "
                  f"{voluntary + involuntary:.0f} task switches per second ({involuntary:.0f} of them involuntary)",
                  flush=True)
        print(f"\n352 x 288, VideoQuality {QUALITY}, {SECONDS} s windows, both copies: min / median / max")
        for index, label in enumerate(("CPU ms per call-second", "task switches per second")):
            values = sorted(t[index] for t in totals)
            print(f"{label:26s} {values[0]:8.1f} {statistics.median(values):8.1f} {values[-1]:8.1f}")
        print(f"\nper thread, last repetition, both copies summed:\n{'thread':40s} {'n':>2} {'vol/s':>7} "
              f"{'invol/s':>7} {'CPU ms/s':>8}")
        for name, (voluntary, involuntary, cpu, count) in sorted(per_thread.items(), key=lambda i: -i[1][0]):
            print(f"{name:40s} {count:2d} {voluntary:7.1f} {involuntary:7.1f} {cpu:8.1f}")
    finally:
        server.terminate()
        server.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
