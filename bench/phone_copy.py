"""One headless copy of the phone for the benchmarks that call between two
copies: its own settings folder, the "Test pattern" camera, a trace file."""
import os
import re
import signal
import subprocess
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PHONE = os.environ.get("KOVANY_PHONE", os.path.join(ROOT, "build", "app", "kovany-phone"))
ADDRESSES = ("127.0.0.2", "127.0.0.3")  # the caller's and the callee's


def wait_for(path, pattern, timeout=20.0):
    """Waits until the file at path holds a match of the regular expression;
    raises RuntimeError when it does not within timeout seconds."""
    end = time.time() + timeout
    while time.time() < end:
        if os.path.exists(path) and re.search(pattern, open(path, errors="replace").read()):
            return
        time.sleep(0.05)
    raise RuntimeError(f"timed out waiting for {pattern!r} in {path}")


def start_copy(home, address, speed, width, height, args, speech=None, quality=7, display=None,
               voice_processing=True):
    """Writes the settings and starts the copy, headless, or painting on the
    X server `display` (":N") when given, its echo canceller and noise
    suppressor on or off; returns (process, trace path, environment)."""
    os.makedirs(os.path.join(home, "RezureZezi"), exist_ok=True)
    switch = int(voice_processing)
    sound = (f"[AUDIOINFO]\nInputDevice=wav:{speech}\nOutputDevice=wav:{home}/heard.wav\n"
             f"EchoCancel={switch}\nNoiseSuppress={switch}\n" if speech else "")
    with open(os.path.join(home, "RezureZezi", "qeb.ini"), "w") as ini:
        ini.write(f"""[USERINFO]
CAPTUREDRIVER=Test pattern
UseVideo=0
UseAudio={0 if speech else 1}
VideoQuality={quality}
RunCount=1
ImageWidth={width}
ImageHeight={height}
[NETWORKINFO]
InternetSpeed={speed}
LocalAddress={address}
{sound}""")
    env = dict(os.environ, XDG_CONFIG_HOME=home, QT_QPA_PLATFORM="xcb" if display else "offscreen", KOVANY_TRACE="1",
               KOVANY_MESSAGE_ANSWER="yes")
    if display:
        env["DISPLAY"] = display
    else:
        env.pop("DISPLAY", None)
    trace = os.path.join(home, "trace")
    process = subprocess.Popen([PHONE] + args, env=env, cwd=home, stderr=open(trace, "w"))
    return process, trace, env


def stop_copies(caller, callee):
    """Ends a call's two copies: the caller hangs up as SIGTERM closes its
    window, then both are given 10 s to end before they are killed."""
    caller.send_signal(signal.SIGTERM)
    for process in (caller, callee):
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()


def start_x(display):
    """Starts an Xvfb on display (":N") for copies that paint; returns its process once it listens."""
    server = subprocess.Popen(["Xvfb", display, "-screen", "0", "1600x1200x24", "-nolisten", "tcp"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    socket = f"/tmp/.X11-unix/X{display.lstrip(':')}"
    end = time.time() + 10
    while not os.path.exists(socket):
        if time.time() > end or server.poll() is not None:
            raise RuntimeError(f"Xvfb {display} did not start")
        time.sleep(0.05)
    time.sleep(0.3)
    return server
