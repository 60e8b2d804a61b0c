"""This phone beside baresip, in the same run (started by compare_peer.sh).

Each program makes a call between two copies on this machine (127.0.0.2 and
127.0.0.3) at 352 x 288 with its own file sources: this phone the "Test
pattern" camera, speech through wav:, the fastest line speed (InternetSpeed
4), VideoQuality 7 unless told (a third argument); baresip VP8 and GSM, a 352 x 288 25 fps video file
through avformat, the same speech through aufile, frames decoded into its
vidbridge display. Over a window of the call, for both copies together:
CPU ms per video frame sent + received, CPU ms per call-second, the larger
copy's peak memory, frames per second each way, loopback bytes per second
each way. Prints each repetition, then min / median / max and the ratios
this phone / baresip of the medians.
"""
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from phone_copy import ADDRESSES, ROOT, start_copy, stop_copies, wait_for

SECONDS = int(sys.argv[1]) if len(sys.argv) > 1 else 20
REPS = int(sys.argv[2]) if len(sys.argv) > 2 else 3
QUALITY = int(sys.argv[3]) if len(sys.argv) > 3 else 7  # this phone's VideoQuality
HZ = os.sysconf("SC_CLK_TCK")
PATTERN_CLIP = os.path.join(ROOT, "build", "bench", "test_pattern_clip")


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
    frames = 25 * (SECONDS + 40)
    # ffmpeg's own test picture: colour bars with a small moving part.
    testsrc = os.path.join(work, "testsrc.mp4")
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=352x288:rate=25",
                    "-frames:v", str(frames), "-c:v", "libx264", "-pix_fmt", "yuv420p", testsrc], check=True)
    # This phone's test pattern, every pixel moving: uncompressed, so reading
    # the file costs baresip next to nothing.
    pattern = os.path.join(work, "pattern.y4m")
    drawer = subprocess.Popen([PATTERN_CLIP, "352", "288", str(frames)], stdout=subprocess.PIPE)
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt", "bgr24", "-s", "352x288",
                    "-r", "25", "-i", "-", "-pix_fmt", "yuv420p", pattern], stdin=drawer.stdout, check=True)
    drawer.stdout.close()
    if drawer.wait() != 0:
        raise RuntimeError("test_pattern_clip failed")
    return speech, {"same pictures": pattern, "testsrc": testsrc}


def measure(pids, read_frames, seconds):
    """CPU, loopback bytes and frames over a window of `seconds`."""
    c0, l0, f0, t0 = sum(cpu_ms(p) for p in pids), loopback_bytes(), read_frames(), time.time()
    time.sleep(seconds)
    c1, l1, f1, t1 = sum(cpu_ms(p) for p in pids), loopback_bytes(), read_frames(), time.time()
    window = t1 - t0
    sent, received = f1[0] - f0[0], f1[1] - f0[1]
    return {
        "cpu ms/frame": (c1 - c0) / max(sent + received, 1),
        "cpu ms/s": (c1 - c0) / window,
        "peak MB": max(peak_kb(p) for p in pids) / 1024.0,
        "fps each way": sent / window / 2,
        "bytes/s each way": (l1 - l0) / window / 2,
    }


def run_phone(work, speech):
    homes = [os.path.join(work, f"phone-{index}") for index in range(2)]
    callee, callee_trace, _ = start_copy(homes[1], ADDRESSES[1], 4, 352, 288, [], speech, QUALITY)
    wait_for(callee_trace, "control listening")
    caller, caller_trace, _ = start_copy(homes[0], ADDRESSES[0], 4, 352, 288, [f"x,{ADDRESSES[1]}"], speech,
                                         QUALITY)
    traces = [caller_trace, callee_trace]
    for trace in traces:
        wait_for(trace, "video first peer frame decoded")
    time.sleep(2)  # past the first key frames

    def frames():
        return (sum(last_number(t, r"video frames sent (\d+)") for t in traces),
                sum(last_number(t, r"video peer frames decoded (\d+)") for t in traces))

    try:
        return measure([caller.pid, callee.pid], frames, SECONDS)
    finally:
        stop_copies(caller, callee)


def run_baresip(work, speech, clip):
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
video_display vidbridge,sink{index}
video_size 352x288
video_bitrate 1000000
video_fps 25.00
rtp_ports {10000 + 100 * index}-{10050 + 100 * index}
net_interface lo
module_path /usr/lib/baresip/modules
module stdio.so
module gsm.so
module aufile.so
module avformat.so
module vp8.so
module vidbridge.so
module_app account.so
module_app menu.so
""")
        with open(os.path.join(home, "accounts"), "w") as accounts:
            accounts.write(f"<sip:side{index}@{address}>;regint=0;answermode=auto;audio_codecs=GSM;"
                           f"video_codecs=VP8;mediaaddr={address}\n")
        logs.append(os.path.join(home, "log"))
        args = ["baresip", "-f", home, "-t", str(SECONDS + 30)]
        if index == 0:
            continue
        processes.append(subprocess.Popen(args, stdin=subprocess.PIPE, stdout=open(logs[-1], "w"),
                                          stderr=subprocess.STDOUT))
    time.sleep(1)
    processes.insert(0, subprocess.Popen(
        ["baresip", "-f", os.path.join(work, "baresip-0"), "-t", str(SECONDS + 30), "-e",
         f"/dial sip:side1@{ADDRESSES[1]}"], stdin=subprocess.PIPE, stdout=open(logs[0], "w"),
        stderr=subprocess.STDOUT))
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
    time.sleep(SECONDS)
    c1, l1 = sum(cpu_ms(p.pid) for p in processes), loopback_bytes()
    window = time.time() - start
    tx, rx = rates()
    result = {
        "cpu ms/frame": (c1 - c0) / max((tx + rx) * window, 1),
        "cpu ms/s": (c1 - c0) / window,
        "peak MB": max(peak_kb(p.pid) for p in processes) / 1024.0,
        "fps each way": tx / 2,
        "bytes/s each way": (l1 - l0) / window / 2,
    }
    for process in processes:
        process.terminate()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
    return result


def main():
    work = tempfile.mkdtemp(prefix="compare-peer.")
    try:
        speech, clips = make_sources(work)
        names = ["this phone"] + [f"baresip, {clip}" for clip in clips]
        runs = {name: [] for name in names}
        for rep in range(REPS):
            runs["this phone"].append(run_phone(work, speech))
            for clip, path in clips.items():
                runs[f"baresip, {clip}"].append(run_baresip(work, speech, path))
            for name, results in runs.items():
                print(f"repetition {rep + 1} {name:24s} " +
                      "  ".join(f"{k} {v:.2f}" for k, v in results[-1].items()), flush=True)
        print(f"\n352 x 288, this phone at VideoQuality {QUALITY}, {SECONDS} s per call, {REPS} repetitions: "
              "min / median / max")
        keys = list(runs["this phone"][0].keys())
        medians = {}
        for name, results in runs.items():
            for key in keys:
                values = sorted(r[key] for r in results)
                medians[(name, key)] = statistics.median(values)
                print(f"{name:24s} {key:17s} {values[0]:10.2f} {medians[(name, key)]:10.2f} {values[-1]:10.2f}")
        for other in names[1:]:
            print()
            for key in keys:
                theirs = medians[(other, key)]
                ratio = medians[("this phone", key)] / theirs if theirs else 0
                print(f"this phone / {other}, {key:17s} {ratio:.3f}")
    finally:
        if not os.environ.get("COMPARE_KEEP"):
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
