"""This phone beside baresip at equal work, in the same run (started by
compare_peer.sh).

Each program makes a call between two copies on this machine (127.0.0.2 and
127.0.0.3) at 352 x 288, both on the same pictures (this phone's "Test
pattern" camera; baresip the same pattern as a video file through
avformat), the same speech (wav: and aufile, GSM both), and both doing the
same work: 20 frames per second each way, the peer's picture and the own
preview painted on one X server (Xvfb: this phone under the xcb platform,
baresip through its x11 display and selfview window), and the same bytes on
the wire each way. baresip's VP8 encoder (Debian's 1.0.0) codes at nearly
its coarsest quantiser whatever video_bitrate says, so its bytes cannot be
raised to this phone's: this phone's VideoQuality is set instead, over short
calibration calls, to the step whose loopback bytes come within 5 % of those
of baresip's first call, or when no step does, to the steps just below and
just above, each its own row (a third argument fixes one step). baresip
runs no echo canceller (Debian's has no such module) nor a speech
preprocessor, so this phone's rows run with both off; one more row shows
this phone with both on, as its users run it.

Over a window of each call, for both copies together: CPU ms per video
frame sent + received, CPU ms per call-second, the larger copy's peak
memory, frames per second each way, loopback bytes per second each way; for
this phone also its video connection's own bytes per second and the luma
PSNR of the peer pictures it shows (snapshots against the test pattern frame
their code names). Beside that: the luma PSNR vpxenc reaches with baresip's
encoder settings on the same clip at this phone's video bytes, measured the
same way on its decoded frames. Prints each repetition, then min / median /
max, and for each of this phone's rows the ratios to baresip of the
medians and of each repetition.
"""
import glob
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from phone_copy import ADDRESSES, PHONE, ROOT, start_copy, start_x, stop_copies, wait_for

SECONDS = int(sys.argv[1]) if len(sys.argv) > 1 else 20
REPS = int(sys.argv[2]) if len(sys.argv) > 2 else 3
QUALITY = int(sys.argv[3]) if len(sys.argv) > 3 else None  # this phone's VideoQuality; None: calibrated
DISPLAY = os.environ.get("COMPARE_DISPLAY", ":95")
FPS = 20
WIDTH, HEIGHT = 352, 288
HZ = os.sysconf("SC_CLK_TCK")
PATTERN_CLIP = os.path.join(ROOT, "build", "bench", "test_pattern_clip")
CODE_READER = os.path.join(ROOT, "build", "bench", "test_pattern_code")
SNAPSHOTS = 5  # per copy, after the measured window
CALIBRATION_SECONDS = 8
BYTES_TOLERANCE = 0.05
BARESIP_BITRATE = 1000000  # bits per second; its encoder takes far less
VIDEO_PORT = 6110
# baresip's VP8 encoder (modules/vp8/encode.c) as vpxenc options.
BARESIP_VP8 = ["--codec=vp8", "--profile=2", "--passes=1", "--lag-in-frames=0", "--end-usage=vbr",
               "--error-resilient=1", "--cpu-used=16", "--noise-sensitivity=0", "--rt",
               "--threads=1"]


def cpu_ms(pid):
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) * 1000.0 / HZ


def peak_kb(pid):
    for line in open(f"/proc/{pid}/status"):
        if line.startswith("VmHWM:"):
            return int(line.split()[1])
    return 0


def loopback_bytes():
    for line in open("/proc/net/dev"):
        if line.strip().startswith("lo:"):
            return int(line.split(":")[1].split()[8])
    return 0


def video_connection_bytes():
    """Bytes acknowledged on this phone's video connections (both ways)."""
    answer = subprocess.run(["ss", "-tinH", "state", "established", f"( dport = :{VIDEO_PORT} )"],
                            capture_output=True, text=True).stdout
    return sum(int(n) for n in re.findall(r"bytes_acked:(\d+)", answer))


def last_number(path, pattern):
    found = re.findall(pattern, open(path, errors="replace").read())
    return int(found[-1]) if found else 0


def make_sources(work):
    voice = os.path.join(work, "voice.wav")
    if shutil.which("espeak-ng"):
        subprocess.run(["espeak-ng", "-w", voice, "The video phone comparison: speech both ways while pictures flow."],
                       check=True, stderr=subprocess.DEVNULL)
    else:
        subprocess.run(["sox", "-n", "-r", "8000", "-c", "1", voice, "synth", "5", "sine", "440"], check=True)
    once = os.path.join(work, "once.wav")
    subprocess.run(["sox", voice, "-r", "8000", "-c", "1", "-b", "16", once], check=True)
    speech = os.path.join(work, "speech.wav")
    subprocess.run(["sox", once, speech, "repeat", str(SECONDS // 2 + 30)], check=True)
    # This phone's test pattern, every pixel moving, at the call's frame
    # rate: uncompressed, so reading the file costs baresip next to nothing.
    frames = FPS * (SECONDS + 40)
    pattern = os.path.join(work, "pattern.y4m")
    drawer = subprocess.Popen([PATTERN_CLIP, str(WIDTH), str(HEIGHT), str(frames)], stdout=subprocess.PIPE)
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt", "bgr24", "-s",
                    f"{WIDTH}x{HEIGHT}", "-r", str(FPS), "-i", "-", "-pix_fmt", "yuv420p", pattern],
                   stdin=drawer.stdout, check=True)
    drawer.stdout.close()
    if drawer.wait() != 0:
        raise RuntimeError("test_pattern_clip failed")
    return speech, pattern


def snapshot_psnr(home, env):
    """Luma PSNR of the peer picture a copy shows now, or None when unreadable."""
    for old in glob.glob(os.path.join(home, "*.bmp")):
        os.remove(old)
    answer = subprocess.run([PHONE, "--command", "1017"], env=env, cwd=home, capture_output=True, text=True)
    files = glob.glob(os.path.join(home, "*.bmp"))
    if answer.returncode != 0 or not files:
        return None
    read = subprocess.run([CODE_READER, "--psnr", files[0]], capture_output=True, text=True)
    return float(read.stdout.split()[2]) if read.returncode == 0 else None


def run_phone(work, speech, name, quality, seconds, voice_processing=False):
    homes = [os.path.join(work, f"phone-{name}-{index}") for index in range(2)]
    callee, callee_trace, callee_env = start_copy(homes[1], ADDRESSES[1], 4, WIDTH, HEIGHT, [], speech, quality,
                                                  DISPLAY, voice_processing)
    wait_for(callee_trace, "control listening")
    caller, caller_trace, caller_env = start_copy(homes[0], ADDRESSES[0], 4, WIDTH, HEIGHT, [f"x,{ADDRESSES[1]}"],
                                                  speech, quality, DISPLAY, voice_processing)
    traces = [caller_trace, callee_trace]
    try:
        for trace in traces:
            wait_for(trace, "video first peer frame decoded")
        # The first key frames are coded again down to the coarsest quality
        # while the line budget starts low; the quality then climbs back a
        # step of 500 (of 10000 per 10 VideoQuality steps) after each 20
        # frames that fitted, a second at 20 fps. Measured from then on.
        time.sleep(2 + 2 * quality)
        pids = [caller.pid, callee.pid]

        def frames():
            return (sum(last_number(t, r"video frames sent (\d+)") for t in traces),
                    sum(last_number(t, r"video peer frames decoded (\d+)") for t in traces))

        c0, l0, v0, f0, t0 = sum(cpu_ms(p) for p in pids), loopback_bytes(), video_connection_bytes(), frames(), \
            time.time()
        time.sleep(seconds)
        c1, l1, v1, f1, t1 = sum(cpu_ms(p) for p in pids), loopback_bytes(), video_connection_bytes(), frames(), \
            time.time()
        window = t1 - t0
        sent, received = f1[0] - f0[0], f1[1] - f0[1]
        psnrs = []
        for _ in range(SNAPSHOTS):
            for home, env in ((homes[0], caller_env), (homes[1], callee_env)):
                value = snapshot_psnr(home, env)
                if value is not None:
                    psnrs.append(value)
            time.sleep(0.4)
        return {
            "cpu ms/frame": (c1 - c0) / max(sent + received, 1),
            "cpu ms/s": (c1 - c0) / window,
            "peak MB": max(peak_kb(p) for p in pids) / 1024.0,
            "fps each way": sent / window / 2,
            "bytes/s each way": (l1 - l0) / window / 2,
            "video bytes/s": (v1 - v0) / window / 2,
            "luma PSNR dB": statistics.mean(psnrs) if psnrs else 0.0,
        }
    finally:
        stop_copies(caller, callee)


def run_baresip(work, speech, clip, bitrate, seconds):
    logs, processes = [], []
    for index, address in enumerate(ADDRESSES):
        home = os.path.join(work, f"baresip-{index}")
        os.makedirs(home, exist_ok=True)
        with open(os.path.join(home, "config"), "w") as config:
            config.write(f"""poll_method epoll
sip_listen {address}:5060
audio_player aufile,/dev/null
audio_source aufile,{speech}
audio_alert aufile,/dev/null
ausrc_srate 8000
auplay_srate 8000
video_source avformat,{clip}
video_display x11,nil
video_selfview window
video_size {WIDTH}x{HEIGHT}
video_bitrate {int(bitrate)}
video_fps {FPS}.00
rtp_ports {10000 + 100 * index}-{10050 + 100 * index}
net_interface lo
module_path /usr/lib/baresip/modules
module stdio.so
module gsm.so
module aufile.so
module avformat.so
module vp8.so
module x11.so
module selfview.so
module_app account.so
module_app menu.so
""")
        with open(os.path.join(home, "accounts"), "w") as accounts:
            accounts.write(f"<sip:side{index}@{address}>;regint=0;answermode=auto;audio_codecs=GSM;"
                           f"video_codecs=VP8;mediaaddr={address}\n")
        logs.append(os.path.join(home, "log"))
    env = dict(os.environ, DISPLAY=DISPLAY)
    processes.append(subprocess.Popen(["baresip", "-f", os.path.join(work, "baresip-1"), "-t", str(seconds + 30)],
                                      stdin=subprocess.PIPE, stdout=open(logs[1], "w"), stderr=subprocess.STDOUT,
                                      env=env))
    time.sleep(1)
    processes.insert(0, subprocess.Popen(
        ["baresip", "-f", os.path.join(work, "baresip-0"), "-t", str(seconds + 30), "-e",
         f"/dial sip:side1@{ADDRESSES[1]}"], stdin=subprocess.PIPE, stdout=open(logs[0], "w"),
        stderr=subprocess.STDOUT, env=env))
    try:
        for log in logs:
            wait_for(log, r"efps=[1-9]")
        time.sleep(2)

        # baresip's status line gives its encoded and decoded frames per second.
        def rates():
            tx = rx = 0.0
            for log in logs:
                found = re.findall(r"efps=([0-9.]+)/([0-9.]+)", open(log, errors="replace").read())
                if found:
                    tx += float(found[-1][0])
                    rx += float(found[-1][1])
            return tx, rx

        start = time.time()
        c0, l0 = sum(cpu_ms(p.pid) for p in processes), loopback_bytes()
        time.sleep(seconds)
        c1, l1 = sum(cpu_ms(p.pid) for p in processes), loopback_bytes()
        window = time.time() - start
        tx, rx = rates()
        return {
            "cpu ms/frame": (c1 - c0) / max((tx + rx) * window, 1),
            "cpu ms/s": (c1 - c0) / window,
            "peak MB": max(peak_kb(p.pid) for p in processes) / 1024.0,
            "fps each way": tx / 2,
            "bytes/s each way": (l1 - l0) / window / 2,
        }
    finally:
        for process in processes:
            process.terminate()
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()


def calibrate_phone(work, speech, target):
    """This phone's VideoQuality steps to compare at, from short calls (the
    bytes fall with each step down): the one whose loopback bytes each way
    come within the tolerance of target, or else the steps just below and
    just above it."""
    tried = {}
    quality = 7
    while 1 <= quality <= 10 and quality not in tried:
        got = run_phone(work, speech, f"q{quality}", quality, CALIBRATION_SECONDS)["bytes/s each way"]
        tried[quality] = got
        print(f"calibration: this phone at VideoQuality {quality} gives {got:.0f} bytes/s each way, "
              f"baresip {target:.0f}", flush=True)
        quality += -1 if got > target else 1
    nearest = min(tried, key=lambda q: abs(tried[q] - target))
    if abs(tried[nearest] - target) <= BYTES_TOLERANCE * target:
        return [nearest]
    return sorted(q for q in (max((q for q in tried if tried[q] < target), default=None),
                              min((q for q in tried if tried[q] > target), default=None)) if q is not None)


def vpxenc_psnr(work, clip, video_bytes):
    """vpxenc with baresip's encoder settings on the clip, its target set
    until its output comes within the tolerance of video_bytes per second;
    returns (luma PSNR of its decoded frames, bytes per second)."""
    frames = FPS * SECONDS
    coded = os.path.join(work, "vpxenc.ivf")
    kbps = max(int(video_bytes * 8 / 1000), 1)
    for _ in range(6):
        subprocess.run(["vpxenc"] + BARESIP_VP8 + [f"--target-bitrate={kbps}", f"--fps={FPS}/1",
                                                   f"--timebase=1/{FPS}", f"--limit={frames}", "-q", "-o", coded,
                                                   clip], check=True, stderr=subprocess.DEVNULL)
        rate = (os.path.getsize(coded) - 32 - 12 * frames) * FPS / frames  # less the IVF headers
        if abs(rate - video_bytes) <= BYTES_TOLERANCE / 2 * video_bytes:
            break
        kbps = max(int(kbps * video_bytes / max(rate, 1)), 1)
    decoder = subprocess.Popen(["ffmpeg", "-loglevel", "error", "-i", coded, "-f", "rawvideo", "-pix_fmt", "bgr24",
                                "-"], stdout=subprocess.PIPE)
    answer = subprocess.run([CODE_READER, "--clip", str(WIDTH), str(HEIGHT)], stdin=decoder.stdout,
                            capture_output=True, text=True, check=True)
    decoder.stdout.close()
    decoder.wait()
    return float(answer.stdout.split()[0]), rate


def main():
    work = tempfile.mkdtemp(prefix="compare-peer.")
    server = start_x(DISPLAY)
    try:
        speech, clip = make_sources(work)
        theirs = []
        qualities = [QUALITY] if QUALITY is not None else None
        if qualities is None:
            # A full-length call: baresip's first seconds carry more bytes
            # than the rest, this phone's do not.
            theirs.append(run_baresip(work, speech, clip, BARESIP_BITRATE, SECONDS))
            qualities = calibrate_phone(work, speech, theirs[0]["bytes/s each way"])
        # baresip runs no echo canceller (Debian's has none) nor a speech
        # preprocessor: this phone's rows at equal work run neither; one more
        # row shows its own settings, both on.
        rows = [(f"phone q{q}", q, False) for q in qualities] + [(f"phone q{qualities[0]} +ec+ns", qualities[0], True)]
        runs = {label: [] for label, _, _ in rows}
        runs["baresip"] = theirs
        for rep in range(REPS):
            if len(theirs) == rep:
                theirs.append(run_baresip(work, speech, clip, BARESIP_BITRATE, SECONDS))
            for label, quality, voice in rows:
                runs[label].append(run_phone(work, speech, f"{rep}-{label.replace(' ', '')}", quality, SECONDS,
                                             voice))
            for name, results in runs.items():
                print(f"repetition {rep + 1} {name:18s} " + "  ".join(f"{k} {v:.2f}" for k, v in results[-1].items()),
                      flush=True)
        # vpxenc at each row's video bytes (the rows of one step share them).
        references = {}
        for label, quality, _ in rows:
            if quality not in references:
                references[quality] = vpxenc_psnr(work, clip,
                                                  statistics.median(r["video bytes/s"] for r in runs[label]))

        print(f"\n{WIDTH} x {HEIGHT} at {FPS} fps, both painting on Xvfb {DISPLAY} with their own preview, "
              f"{SECONDS} s per call, {REPS} repetitions: min / median / max; phone qN: this phone at VideoQuality "
              f"N, echo canceller and noise suppressor off as baresip's; +ec+ns: both on")
        medians = {}
        for name, results in runs.items():
            for key in results[0]:
                values = sorted(r[key] for r in results)
                medians[(name, key)] = statistics.median(values)
                print(f"{name:18s} {key:17s} {values[0]:10.2f} {medians[(name, key)]:10.2f} {values[-1]:10.2f}")
        for reference, rate in references.values():
            print(f"vpxenc, baresip's VP8 settings, same clip at {rate:.0f} video bytes/s: luma PSNR {reference:.2f} dB")
        for label, quality, _ in rows:
            print(f"\n{label} / baresip, medians: " + ", ".join(
                f"{key} {medians[(label, key)] / medians[('baresip', key)]:.3f}" for key in theirs[0]
                if medians[("baresip", key)]))
            for rep in range(REPS):
                ours, other = runs[label][rep], theirs[rep]
                print(f"  repetition {rep + 1}: cpu ms/s {ours['cpu ms/s'] / other['cpu ms/s']:.3f}, "
                      f"cpu ms/frame {ours['cpu ms/frame'] / other['cpu ms/frame']:.3f}, "
                      f"bytes each way {ours['bytes/s each way'] / other['bytes/s each way']:.3f}")
            print(f"  luma PSNR - vpxenc's at its video bytes: "
                  f"{medians[(label, 'luma PSNR dB')] - references[quality][0]:+.2f} dB")
    finally:
        server.terminate()
        server.wait()
        if not os.environ.get("COMPARE_KEEP"):
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
