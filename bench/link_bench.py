"""A call over a shaped link and through outages, measured as a user would.

Two copies call each other on this machine (127.0.0.2 and 127.0.0.3, both at
InternetSpeed 4, the "Test pattern" camera, a steady tone as voice) in a
network namespace of their own (bench/link_bench.sh), once per row:

  - unshaped: the loopback as it is;
  - token buckets (tc tbf) of 256 and 64 kbit/s, one per direction, and one
    of 64 kbit/s shared by both directions; each a plain first-in-first-out
    queue with room for 5 s, as a modem's;
  - 64 kbit/s per direction through a router that lets DSCP EF (voice) pass
    first (tc htb, the EF class allowed the whole line, the rest borrowing);
  - outages of 3, 15, 25 and 40 s on the unshaped link: nftables drops every
    packet between the two addresses, both ways, neither side is told.

Per row, over the last 20 s of the call (the shaped rows run 45 s):

  - fps: the peer's frames decoded per second (from the copies' traces;
    both directions, the lower);
  - picture age: now minus the capture time the test pattern's clock shows
    in the peer picture on the screen (command 1017 snapshots both sides
    every 0.4 s, read by build/bench/test_pattern_code), median and largest
    over both sides;
  - voice lost and late: every voice datagram as it reaches the peer (a
    packet socket on the namespace's loopback); lost = slots of 120 ms with
    no datagram, delay = arrival minus the sender's stamp (both copies share
    the monotonic clock), median and largest;
  - for the outages: whether the call was kept, and the seconds from the
    link's return until voice arrives again and until the picture on both
    sides is fresh again (age <= 1 s); a call ended shows whether both
    copies told their user the connection was lost.

Each shaped row leaves its picture ages, one line per snapshot (side, monotonic ms,
age ms), in ROW.ages beside the copies' folders in the work folder, to lay
beside the copies' traces, and in ROW.voice every voice datagram (sender,
arrival ms, delay ms).

Usage: link_bench.py [--quick] [--only=ROW TEXT]... [width height]   (default 352 288)
"""
import glob
import os
import socket
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time

from phone_copy import ADDRESSES, PHONE, ROOT, start_copy, wait_for

CODE_READER = os.path.join(ROOT, "build", "bench", "test_pattern_code")
ARGS = [a for a in sys.argv[1:] if not a.startswith("--")]
QUICK = "--quick" in sys.argv
WIDTH, HEIGHT = (int(ARGS[0]), int(ARGS[1])) if len(ARGS) >= 2 else (352, 288)
CALL_SECONDS = 25 if QUICK else 45
WINDOW_S = 20.0
SNAPSHOT_PERIOD_S = 0.4
VOICE_SLOT_MS = 120
LOST_NOTICE = "상대방과의 연결이 끊어졌습니다."


def now():
    return time.clock_gettime(time.CLOCK_MONOTONIC)


def run(command):
    subprocess.run(command, shell=True, check=True, capture_output=True)


# --- the link -------------------------------------------------------------

def shape(kind, kbit):
    """Sets lo's queueing for a row; kind: none, each, shared, dscp."""
    subprocess.run("tc qdisc del dev lo root", shell=True, capture_output=True)
    if kind == "none":
        return
    a, b = ADDRESSES
    bucket = f"tbf rate {kbit}kbit burst 3000 latency 5s"
    if kind == "shared":
        run(f"tc qdisc add dev lo root handle 1: {bucket}")
        return
    run("tc qdisc add dev lo root handle 1: htb default 99 r2q 1")
    run("tc class add dev lo parent 1: classid 1:99 htb rate 10gbit quantum 60000")
    for index, source in ((1, a), (2, b)):
        if kind == "each":
            run(f"tc class add dev lo parent 1: classid 1:{index} htb rate 10gbit quantum 60000")
            run(f"tc qdisc add dev lo parent 1:{index} handle {index}0: {bucket}")
        else:
            # A router that serves EF first within the line's rate: the EF
            # class may take the whole of it, the rest only borrows what EF
            # leaves (guaranteeing EF a part of the line instead starves
            # the voice stream that needs more than that part).
            run(f"tc class add dev lo parent 1: classid 1:{index} htb rate {kbit}kbit ceil {kbit}kbit "
                "burst 3000 cburst 3000")
            run(f"tc class add dev lo parent 1:{index} classid 1:{index}1 htb rate {kbit}kbit "
                f"ceil {kbit}kbit prio 0 burst 3000 cburst 3000 quantum 1514")
            run(f"tc class add dev lo parent 1:{index} classid 1:{index}2 htb rate 1kbit "
                f"ceil {kbit}kbit prio 1 burst 3000 cburst 3000 quantum 1514")
            run(f"tc filter add dev lo parent 1: protocol ip prio 1 u32 match ip src {source}/32 "
                f"match ip dsfield 0xb8 0xfc flowid 1:{index}1")
        target = f"1:{index}" if kind == "each" else f"1:{index}2"
        run(f"tc filter add dev lo parent 1: protocol ip prio 2 u32 match ip src {source}/32 flowid {target}")


def cut():
    a, b = ADDRESSES
    run("nft add table inet linkcut")
    run("nft add chain inet linkcut input '{ type filter hook input priority 0; }'")
    run(f"nft add rule inet linkcut input ip saddr {a} ip daddr {b} drop")
    run(f"nft add rule inet linkcut input ip saddr {b} ip daddr {a} drop")


def restore():
    run("nft delete table inet linkcut")


# --- what reaches each side ------------------------------------------------

class VoiceWatch(threading.Thread):
    """Every voice datagram as it is delivered on the loopback (after the
    queueing): per sender, (arrival ms, sender's stamp ms)."""

    def __init__(self):
        super().__init__(daemon=True)
        self.sock = socket.socket(socket.AF_PACKET, socket.SOCK_RAW, socket.htons(0x0003))
        self.sock.bind(("lo", 0))
        self.sock.settimeout(0.2)
        self.arrivals = {ADDRESSES[0]: [], ADDRESSES[1]: []}
        self.running = True

    def run(self):
        while self.running:
            try:
                data, address = self.sock.recvfrom(65536)
            except socket.timeout:
                continue
            if address[2] != socket.PACKET_HOST or len(data) < 14 + 20 + 8 + 12 or data[14 + 9] != 17:
                continue
            arrived = int(now() * 1000) & 0xFFFFFFFF
            ip = 14
            udp = ip + (data[ip] & 0x0F) * 4
            port = struct.unpack("!H", data[udp + 2:udp + 4])[0]
            if port not in (6120, 6121):
                continue
            length, kind, stamp = struct.unpack("<III", data[udp + 8:udp + 20])
            if kind == 0x1016:
                source = socket.inet_ntoa(data[ip + 12:ip + 16])
                if source in self.arrivals:
                    self.arrivals[source].append((arrived, stamp))

    def stop(self):
        self.running = False
        self.join()
        self.sock.close()


def read_code(path):
    answer = subprocess.run([CODE_READER, path], capture_output=True, text=True)
    if answer.returncode != 0:
        return None
    counter, clock = answer.stdout.split()
    return int(counter), int(clock)


class PictureWatch(threading.Thread):
    """The age of the peer picture one side shows, every 0.4 s: (monotonic s, ms)."""

    def __init__(self, home, env):
        super().__init__(daemon=True)
        self.home, self.env = home, env
        self.ages = []
        self.running = True

    def run(self):
        while self.running:
            started = now()
            for old in glob.glob(os.path.join(self.home, "*.bmp")):
                os.remove(old)
            subprocess.run([PHONE, "--command", "1017"], env=self.env, cwd=self.home, capture_output=True)
            files = glob.glob(os.path.join(self.home, "*.bmp"))
            code = read_code(files[0]) if files else None
            if code is not None:
                taken = (os.stat(files[0]).st_mtime_ns // 1000000) & 0xFFFF
                self.ages.append((started, (taken - code[1]) & 0xFFFF))
            time.sleep(max(0.0, SNAPSHOT_PERIOD_S - (now() - started)))

    def stop(self):
        self.running = False
        self.join()


class FrameCount(threading.Thread):
    """The running count of peer frames decoded that a copy traces, with the
    time each line appeared."""

    def __init__(self, trace):
        super().__init__(daemon=True)
        self.trace = trace
        self.counts = []
        self.running = True

    def run(self):
        seen = 0
        while self.running:
            lines = open(self.trace, errors="replace").read().splitlines()
            for line in lines[seen:]:
                if "video peer frames decoded" in line:
                    self.counts.append((now(), int(line.split()[-1])))
            seen = len(lines)
            time.sleep(0.1)

    def fps(self, start, end):
        inside = [c for c in self.counts if start <= c[0] <= end]
        if len(inside) < 2 or inside[-1][1] < inside[0][1]:
            return None
        return (inside[-1][1] - inside[0][1]) / (inside[-1][0] - inside[0][0])

    def stop(self):
        self.running = False
        self.join()


# --- one call --------------------------------------------------------------

class Call:
    def __init__(self, work, name, tone):
        homes = [os.path.join(work, f"{name}-{i}") for i in range(2)]
        self.callee, self.callee_trace, callee_env = start_copy(homes[1], ADDRESSES[1], 4, WIDTH, HEIGHT, [], tone)
        wait_for(self.callee_trace, "control listening")
        self.caller, self.caller_trace, caller_env = start_copy(homes[0], ADDRESSES[0], 4, WIDTH, HEIGHT,
                                                                [f"x,{ADDRESSES[1]}"], tone)
        for trace in (self.caller_trace, self.callee_trace):
            wait_for(trace, "video first peer frame decoded", 60)
        self.pictures = [PictureWatch(homes[0], caller_env), PictureWatch(homes[1], callee_env)]
        self.frames = [FrameCount(self.caller_trace), FrameCount(self.callee_trace)]
        for watch in self.pictures + self.frames:
            watch.start()

    def traces(self):
        return [open(t, errors="replace").read() for t in (self.caller_trace, self.callee_trace)]

    def end(self):
        for watch in self.pictures + self.frames:
            watch.stop()
        for process in (self.caller, self.callee):
            if process.poll() is None:
                process.terminate()
        for process in (self.caller, self.callee):
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()


def voice_figures(voice, start, end):
    """Lost share and delays of the voice that should have arrived between
    start and end (monotonic s), both directions together."""
    expected = received = 0
    delays = []
    for arrivals in voice.arrivals.values():
        lo, hi = int(start * 1000) & 0xFFFFFFFF, int(end * 1000) & 0xFFFFFFFF
        stamps = sorted(s for a, s in arrivals if lo <= s <= hi)
        if stamps:
            expected += round((stamps[-1] - stamps[0]) / VOICE_SLOT_MS) + 1
            received += len(set(stamps))
        delays += [(a - s) & 0xFFFFFFFF for a, s in arrivals if lo <= s <= hi]
    lost = 100.0 * (expected - received) / expected if expected else 100.0
    return lost, statistics.median(delays) if delays else -1, max(delays, default=-1)


def shaped_row(work, name, kind, kbit, tone):
    shape(kind, kbit)
    voice = VoiceWatch()
    voice.start()
    call = Call(work, name, tone)
    try:
        time.sleep(CALL_SECONDS)
        end = now()
        start = end - WINDOW_S
        # Trace lines count 25 frames each: the rate over the call after its first 10 s.
        fps = [f.fps(end - CALL_SECONDS + 10, end) for f in call.frames]
        ages = [age for watch in call.pictures for t, age in watch.ages if t >= start]
        lost, delay_median, delay_max = voice_figures(voice, start, end)
        with open(os.path.join(work, f"{name}.ages"), "w") as dump:
            for side, watch in enumerate(call.pictures):
                for t, age in watch.ages:
                    dump.write(f"{side} {int(t * 1000)} {age}\n")
        with open(os.path.join(work, f"{name}.voice"), "w") as dump:
            for sender, arrivals in voice.arrivals.items():
                for arrived, stamp in arrivals:
                    dump.write(f"{sender} {arrived} {(arrived - stamp) & 0xFFFFFFFF}\n")
    finally:
        call.end()
        voice.stop()
        shape("none", 0)
    fps_text = f"{min(fps):5.1f}" if None not in fps else "  <25f"
    age_median = statistics.median(ages) if ages else -1
    print(f"{name:<32} {fps_text} {age_median:8.0f} {max(ages, default=-1):8d} {len(ages):4d} "
          f"{lost:6.1f} % {delay_median:6.0f} {delay_max:6d}", flush=True)


def outage_row(work, seconds, tone):
    shape("none", 0)
    voice = VoiceWatch()
    voice.start()
    call = Call(work, f"outage{seconds}", tone)
    try:
        time.sleep(10)
        cut()
        time.sleep(seconds)
        restore()
        back = now()
        time.sleep(12)
        traces = call.traces()
        # A copy in a call placed from the command line closes once its call is over.
        kept = all("connection lost" not in t for t in traces) and call.caller.poll() is None and \
            call.callee.poll() is None
        voice_back = []
        for arrivals in voice.arrivals.values():
            after = [a for a, s in arrivals if ((a - int(back * 1000)) & 0xFFFFFFFF) < 1 << 31]
            voice_back.append((min(after) - int(back * 1000)) / 1000 if after else None)
        video_back = []
        for watch in call.pictures:
            fresh = [t for t, age in watch.ages if t >= back and age <= 1000]
            video_back.append(min(fresh) - back if fresh else None)
    finally:
        call.end()
        voice.stop()
    told = sum(LOST_NOTICE in t for t in traces)
    state = "kept" if kept else f"ended, {told}/2 told"

    def worst(values):
        return f"{max(values):6.1f}" if values and None not in values else "  none"

    print(f"outage {seconds:2d} s{'':<22} {state:<17} {worst(voice_back)} s {worst(video_back)} s", flush=True)


def main():
    work = tempfile.mkdtemp(prefix="link-bench.")
    tone = os.path.join(work, "tone.wav")
    run(f"sox -q -n -r 8000 -c 1 -b 16 {tone} synth 600 sine 440 vol 0.5")
    print(f"link benchmark: two copies at InternetSpeed 4, {WIDTH} x {HEIGHT} test pattern, voice on")
    print(f"figures over the last {WINDOW_S:.0f} s of a {CALL_SECONDS} s call (fps: after its first 10 s)")
    print(f"{'line':<32} {'fps':>5} {'age med':>8} {'age max':>8} {'pics':>4} {'voice lost':>8} "
          f"{'delay med':>6} {'max':>6}  (ms)")
    rows = [("unshaped", "none", 0), ("256 kbit/s each way", "each", 256), ("64 kbit/s each way", "each", 64),
            ("64 kbit/s shared", "shared", 64), ("64 kbit/s each way, EF first", "dscp", 64)]
    only = [a[len("--only="):] for a in sys.argv[1:] if a.startswith("--only=")]
    for name, kind, kbit in rows:
        if not only or any(o in name for o in only):
            shaped_row(work, name, kind, kbit, tone)
    if only:
        return
    print()
    print(f"{'outage (unshaped)':<32} {'call':<17} {'voice':>8} {'video fresh':>8}  (s after the link)")
    for seconds in (3, 15, 25, 40):
        outage_row(work, seconds, tone)


if __name__ == "__main__":
    main()
