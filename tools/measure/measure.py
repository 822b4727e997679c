#!/usr/bin/env python3
"""Measures the desktop program against the local station: start-up to the window mapped,
song start from an MPRIS Next to the audio request reaching the station, the CPU of a
playing program side by side with the mpv command line on the same stream, its GUI
thread in four states, and memory and open files over many short songs.

Run by scripts/measure.sh inside its own X server and session bus; not meant to be run
on a desktop session (it starts and quits the program several times). Standard library
only. Every figure is given as the minimum, median and maximum of at least three runs and
judged by its median (memory by its worst stretch): the machine may be busy with other
work. Exit status: 0 when every figure is within its target, 3 when one is over, 1 when
something could not be measured.
"""

import argparse
import ctypes
import ctypes.util
import math
import os
import select
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request
import wave

MPRIS_NAME = "org.mpris.MediaPlayer2.sorvane"
MPRIS_PATH = "/org/mpris/MediaPlayer2"
WINDOW_TITLE = b"SorvaneV1.5"
# The desktop-lyrics button, relative to the main window's top left corner.
LYRICS_BUTTON = (226 - 16 + 10, 120 - 1 + 9)


class MeasureError(Exception):
    pass


def log(message):
    print(message, file=sys.stderr, flush=True)


# --- processes -------------------------------------------------------------------------


def cpu_seconds(pid):
    """User + system CPU time of a running process, in seconds."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise MeasureError(f"no VmRSS for process {pid}")


def open_fds(pid):
    return len(os.listdir(f"/proc/{pid}/fd"))


def _stat_ticks(path):
    with open(path) as f:
        rest = f.read().rsplit(")", 1)
    fields = rest[1].split()
    comm = rest[0].split("(", 1)[1]
    return comm, int(fields[11]) + int(fields[12])


class Sample:
    """One reading of a process: its CPU time (utime + stime of /proc/PID/stat, which
    keeps the time of threads that have ended), each thread's CPU time from
    /proc/PID/task/*/stat, and its main (GUI) thread's time on the CPU in nanoseconds
    (schedstat, finer than the 10 ms ticks of stat) and voluntary context switches, one
    per wake-up after waiting."""

    def __init__(self, pid):
        self.when = time.monotonic()
        _, self.ticks = _stat_ticks(f"/proc/{pid}/stat")
        self.threads = {}  # tid: (name, ticks)
        for tid in os.listdir(f"/proc/{pid}/task"):
            try:
                self.threads[int(tid)] = _stat_ticks(f"/proc/{pid}/task/{tid}/stat")
            except OSError:
                pass  # the thread ended meanwhile
        with open(f"/proc/{pid}/task/{pid}/schedstat") as f:
            self.main_ns = int(f.read().split()[0])
        self.main_wakeups = 0
        with open(f"/proc/{pid}/task/{pid}/status") as f:
            for line in f:
                if line.startswith("voluntary_ctxt_switches:"):
                    self.main_wakeups = int(line.split()[1])


class Window:
    """What a process did between two samples."""

    def __init__(self, a, b):
        tick = os.sysconf("SC_CLK_TCK")
        self.seconds = b.when - a.when
        self.cpu = (b.ticks - a.ticks) / tick
        self.main_ms_per_s = (b.main_ns - a.main_ns) / 1e6 / self.seconds
        self.main_wakeups_per_s = (b.main_wakeups - a.main_wakeups) / self.seconds
        self.threads = {}  # name: CPU seconds, threads of one name added up
        for tid, (name, ticks) in b.threads.items():
            before = a.threads.get(tid, (name, 0))[1]
            self.threads[name] = self.threads.get(name, 0) + (ticks - before) / tick


def windows(pids, count, seconds):
    """`count` consecutive windows of `seconds` over every process in pids at the same
    time: a list per process."""
    out = {pid: [] for pid in pids}
    before = {pid: Sample(pid) for pid in pids}
    for _ in range(count):
        time.sleep(seconds)
        after = {pid: Sample(pid) for pid in pids}
        for pid in pids:
            out[pid].append(Window(before[pid], after[pid]))
        before = after
    return out


def stop_process(proc, timeout=10):
    if proc.poll() is None:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(timeout)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


class Station:
    """sorvane-station on a free loopback port. Its request log (stderr) is read as it
    comes, each line with the time it arrived."""

    def __init__(self, binary, catalogue, delay_ms=0):
        # --control: the figures read the station's request log and set its delay.
        args = [binary, "--port", "0", "--catalogue", catalogue, "--control", "--exit-with-parent"]
        if delay_ms:
            args += ["--delay-ms", str(delay_ms)]
        self.proc = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                     stdin=subprocess.DEVNULL, text=True)
        ready, _, _ = select.select([self.proc.stdout], [], [], 10)
        line = self.proc.stdout.readline() if ready else ""
        if not line.startswith("listening on "):
            stop_process(self.proc)
            raise MeasureError(f"station did not start: {line!r}")
        self.base = line.split()[2]
        self.requests = []  # (time.time() the line arrived, "METHOD TARGET STATUS …")
        self.cond = threading.Condition()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stderr:
            with self.cond:
                self.requests.append((time.time(), line.rstrip("\n")))
                self.cond.notify_all()

    def wait_request(self, since, kind, timeout=10):
        """The first logged request of `kind` (see classify) that arrived after `since`,
        with everything logged from `since` up to it."""
        deadline = time.monotonic() + timeout
        with self.cond:
            while True:
                after = [(t, line) for t, line in self.requests if t >= since]
                for i, (t, line) in enumerate(after):
                    if classify(line) == kind:
                        return t, [classify(l) for _, l in after[:i]]
                left = deadline - time.monotonic()
                if left <= 0:
                    raise MeasureError(f"no {kind} request reached the station within {timeout} s")
                self.cond.wait(left)

    def control(self, path):
        with urllib.request.urlopen(self.base + path, timeout=5) as reply:
            return reply.read().decode()

    def stop(self):
        stop_process(self.proc)


class Program:
    """The desktop program with SORVANE_TRACE=1; collects its "playing" marks."""

    def __init__(self, binary, station, data_dir, extra_env=None):
        env = dict(os.environ)
        # Its own runtime folder: the single-instance lock lives there, and another copy
        # of the program running on this machine (a test, say) must not hold it.
        runtime = os.path.join(data_dir, "runtime")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        env.update(
            XDG_RUNTIME_DIR=runtime,
            SORVANE_SERVICE_BASE=station.base,
            SORVANE_MUSIC_BASE=station.base + "/music",
            SORVANE_DATA_DIR=data_dir,
            SORVANE_MPV_OPTIONS="ao=null",
            SORVANE_TRACE="1",
        )
        env.update(extra_env or {})
        self.started = time.monotonic()
        self.proc = subprocess.Popen([binary], env=env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.pid = self.proc.pid
        self.playing = []  # unix times
        self.other = []  # last lines of other output, for error messages
        self.cond = threading.Condition()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for raw in self.proc.stderr:
            line = raw.decode(errors="replace").rstrip("\n")
            parts = line.split()
            with self.cond:
                if len(parts) == 3 and parts[0] == "sorvane-trace" and parts[2] == "playing":
                    self.playing.append(float(parts[1]))
                else:
                    self.other = (self.other + [line])[-20:]
                self.cond.notify_all()

    def wait_playing(self, count, timeout=10):
        """Waits until `count` playing marks have been seen; returns the last one."""
        with self.cond:
            if not self.cond.wait_for(lambda: len(self.playing) >= count or self.proc.poll() is not None,
                                      timeout):
                raise MeasureError(f"no song reached playing within {timeout} s; program said: {self.other}")
            if len(self.playing) < count:
                raise MeasureError(f"the program ended: {self.other}")
            return self.playing[count - 1]

    def stop(self):
        stop_process(self.proc)


def dbus_send(*args):
    subprocess.run(["dbus-send", "--session", "--print-reply", *args], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=10)


def mpris(method):
    dbus_send(f"--dest={MPRIS_NAME}", MPRIS_PATH, f"org.mpris.MediaPlayer2.Player.{method}")


def wait_for_mpris(program, timeout=30):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if program.proc.poll() is not None:
            raise MeasureError(f"the program ended: {program.other}")
        reply = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                                "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                                f"string:{MPRIS_NAME}"], capture_output=True, text=True, timeout=10)
        if "boolean true" in reply.stdout:
            return
        time.sleep(0.05)
    raise MeasureError(f"the program did not take its MPRIS name; it said: {program.other}")


def xdotool(*args):
    return subprocess.run(["xdotool", *args], check=True, capture_output=True, text=True, timeout=10).stdout


# --- X11: when is the main window mapped ---------------------------------------------


class MapWatcher:
    """Listens on the root window for top-level windows being mapped (no window manager
    runs, so the program's windows are the root's children)."""

    MAP_NOTIFY = 19
    SUBSTRUCTURE_NOTIFY_MASK = 1 << 19

    def __init__(self):
        x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        x.XFlush.argtypes = [ctypes.c_void_p]
        x.XPending.argtypes = [ctypes.c_void_p]
        x.XConnectionNumber.argtypes = [ctypes.c_void_p]
        x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        x.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_void_p)]
        x.XFree.argtypes = [ctypes.c_void_p]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.x = x
        self.display = x.XOpenDisplay(None)
        if not self.display:
            raise MeasureError("cannot open the X display")
        x.XSelectInput(self.display, x.XDefaultRootWindow(self.display), self.SUBSTRUCTURE_NOTIFY_MASK)
        x.XFlush(self.display)
        self.fd = x.XConnectionNumber(self.display)
        self.event = ctypes.create_string_buffer(192)  # sizeof(XEvent)

    def _name(self, window):
        out = ctypes.c_void_p()
        if not self.x.XFetchName(self.display, window, ctypes.byref(out)) or not out.value:
            return b""
        name = ctypes.string_at(out.value)
        self.x.XFree(out)
        return name

    def wait_mapped(self, title, timeout):
        """monotonic time at which a window named `title` was mapped."""
        deadline = time.monotonic() + timeout
        while True:
            while self.x.XPending(self.display):
                self.x.XNextEvent(self.display, self.event)
                now = time.monotonic()
                kind, = struct.unpack_from("i", self.event.raw, 0)
                # XMapEvent: type, serial, send_event, display, event, window, override_redirect
                window, = struct.unpack_from("L", self.event.raw, 40)
                if kind == self.MAP_NOTIFY and self._name(window) == title:
                    return now
            left = deadline - time.monotonic()
            if left <= 0:
                raise MeasureError("the main window was not mapped")
            select.select([self.fd], [], [], left)

    def close(self):
        self.x.XCloseDisplay(self.display)


# --- the measuring catalogue -----------------------------------------------------------


def make_catalogue(folder, seconds, cover):
    """One song of `seconds` seconds of tones, a 128 kbps MP3 as the service sends, whose
    lyric line changes every LINE_SECONDS."""
    os.makedirs(folder, exist_ok=True)
    rate = 44100
    notes = [262, 294, 330, 349, 392, 440, 494, 523]
    tones = []
    for hz in notes:
        frames = bytearray()
        for i in range(rate):
            envelope = min(1.0, i / 2000, (rate - i) / 2000)
            v = int(9000 * envelope * math.sin(2 * math.pi * hz * i / rate))
            frames += struct.pack("<hh", v, v)
        tones.append(bytes(frames))
    wav_path = os.path.join(folder, "tones.wav")
    with wave.open(wav_path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(rate)
        for s in range(seconds):
            w.writeframes(tones[(s * 3) % len(tones)])
    subprocess.run(["lame", "--quiet", "-b", "128", wav_path, os.path.join(folder, "tones.mp3")], check=True)
    os.remove(wav_path)

    words = ["好一朵美丽的茉莉花", "芬芳美丽满枝桠", "又香又白人人夸", "让我来将你摘下",
             "送给别人家", "茉莉花呀茉莉花", "一闪一闪亮晶晶", "满天都是小星星"]
    with open(os.path.join(folder, "tones.lrc"), "w", encoding="utf-8") as f:
        f.write("[ti:测量]\n")
        for n, s in enumerate(range(0, seconds, LINE_SECONDS)):
            f.write(f"[{s // 60:02d}:{s % 60:02d}.00]第{n + 1}句 {words[n % len(words)]}\n")
    lines = ["[song]", "sid = 9001", "ssid = 6d65", "title = 测量之歌", "artist = 音阶",
             "album = 测量", "audio = tones.mp3", "lyric = tones.lrc", "kbps = 128", f"length = {seconds}"]
    if cover and os.path.exists(cover):
        shutil.copy(cover, os.path.join(folder, "tones.png"))
        lines.append("cover = tones.png")
    with open(os.path.join(folder, "catalogue.ini"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


LINE_SECONDS = 2


# --- the figures -----------------------------------------------------------------------


def measure_start_up(args, work):
    """Process start to the main window mapped, over several starts (ms)."""
    station = Station(args.station, args.demo_catalogue)
    times = []
    try:
        for _ in range(args.starts):
            watcher = MapWatcher()
            try:
                program = Program(args.program, station, os.path.join(work, "data-start"))
                try:
                    mapped = watcher.wait_mapped(WINDOW_TITLE, 10)
                    times.append((mapped - program.started) * 1000)
                    wait_for_mpris(program)
                finally:
                    program.stop()
            finally:
                watcher.close()
    finally:
        station.stop()
    return times


def classify(line):
    parts = line.split()
    target = parts[1] if len(parts) > 1 else line
    for prefix, name in (("/j/v2/playlist", "playlist"), ("/j/v2/lyric", "lyric"),
                         ("/j/v2/channel_info", "channel"), ("/j/v2/song", "song"),
                         ("/cover/", "cover"), ("/audio/", "audio")):
        if target.startswith(prefix):
            return name
    return target


def measure_song_start(args, work):
    """MPRIS Next to the song's audio request reaching the station, every request
    delayed by delay_ms. Returns [(ms, requests answered before the audio request)] and
    the dbus-send time taken off each."""
    station = Station(args.station, args.demo_catalogue, delay_ms=args.delay_ms)
    program = Program(args.program, station, os.path.join(work, "data-song"))
    runs = []
    try:
        wait_for_mpris(program)
        # Starting dbus-send and its round trip come before the Next reaches the program:
        # taken off each time.
        lead_ms = dbus_send_ms()
        mpris("Next")  # the first song: its start-up costs are not a song start
        program.wait_playing(1)
        time.sleep(1.0)
        for _ in range(args.song_starts):
            seen = len(program.playing)
            t0 = time.time()
            mpris("Next")
            logged, before = station.wait_request(t0, "audio")
            # A request is logged when its reply is ready, delay_ms after it arrived.
            runs.append(((logged - args.delay_ms / 1000 - t0) * 1000 - lead_ms, before))
            program.wait_playing(seen + 1)
            time.sleep(1.0)  # let the song's other requests (cover, lyric) finish
    finally:
        program.stop()
        station.stop()
    return runs, lead_ms


def dbus_send_ms():
    """What a dbus-send call costs from its start to its reply (median of five)."""
    times = []
    for _ in range(5):
        t = time.monotonic()
        dbus_send("--dest=org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.GetId")
        times.append((time.monotonic() - t) * 1000)
    return statistics.median(times)


def visible_windows(pid):
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid), "--name", ""],
                         capture_output=True, text=True, timeout=10).stdout
    return out.split()


def window_visible(pid, window):
    """Whether the X window `window` (its title changes with the song) is shown."""
    return window in visible_windows(pid)


def wait_until(check, what, timeout=5):
    deadline = time.monotonic() + timeout
    while not check():
        if time.monotonic() > deadline:
            raise MeasureError(what)
        time.sleep(0.1)


class Profile:
    """With --profile DIR: `perf record` on the program over one state's windows, and the
    GUI thread's hottest symbols written to DIR/STATE.txt. The sampling costs the program
    some CPU, so the figures of a profiled run are a little high."""

    def __init__(self, args, state, pid):
        self.folder = args.profile
        self.state = state
        self.pid = pid
        self.proc = None

    def __enter__(self):
        if self.folder:
            os.makedirs(self.folder, exist_ok=True)
            self.data = os.path.join(self.folder, f"{self.state}.data")
            self.proc = subprocess.Popen(["perf", "record", "-q", "-g", "-F", "997", "-o", self.data,
                                          "-p", str(self.pid)],
                                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                         stderr=subprocess.DEVNULL)
        return self

    def __exit__(self, *exc):
        if not self.proc:
            return False
        self.proc.send_signal(signal.SIGINT)
        try:
            self.proc.wait(30)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        # The main thread carries the program's name; libmpv's and Qt's threads have their
        # own. First by library, then by symbol.
        report = ""
        for sort in ("dso", "dso,symbol"):
            report += subprocess.run(["perf", "report", "-i", self.data, "--comm", "sorvane", "--no-children",
                                      "--sort", sort, "--stdio", "-g", "none", "--percent-limit", "0.5"],
                                     capture_output=True, text=True, timeout=120).stdout
        with open(os.path.join(self.folder, f"{self.state}.txt"), "w") as f:
            f.write(report)
        log(f"  profile of the GUI thread, {self.state}: {os.path.join(self.folder, self.state + '.txt')}")
        return False


def measure_session(args, work):
    """One run of the program through four states, its GUI thread measured in each; the
    playing state also side by side with the mpv command line on the same stream.
    Returns {state: [Window]}, the CPU windows [(sorvane Window, mpv Window)] and the
    audio address."""
    folder = os.path.join(work, "session-catalogue")
    length = 10 + 3 * args.cpu_seconds + 3 * args.state_seconds + 20
    make_catalogue(folder, length, os.path.join(args.demo_catalogue, "molihua.png"))
    station = Station(args.station, folder)
    program = Program(args.program, station, os.path.join(work, "data-session"))
    pid = program.pid
    mpv = None
    floor = None
    floor_pid = None
    states = {}
    try:
        wait_for_mpris(program)
        time.sleep(1.5)  # past start-up
        with Profile(args, "idle", pid):
            states["idle"] = windows([pid], 3, args.state_seconds)[pid]

        # The desktop lyrics on, then the song.
        window = xdotool("search", "--name", f"^{WINDOW_TITLE.decode()}$").split()[0]
        geometry = xdotool("getwindowgeometry", "--shell", window)
        pos = dict(line.split("=") for line in geometry.split())
        x, y = int(pos["X"]) + LYRICS_BUTTON[0], int(pos["Y"]) + LYRICS_BUTTON[1]
        xdotool("mousemove", str(x), str(y), "click", "1")
        xdotool("mousemove", "1279", "1023")  # no hover effects while measuring
        t0 = time.time()
        mpris("Next")
        station.wait_request(t0, "audio")
        audio = next(line.split()[1] for t, line in station.requests if t >= t0 and classify(line) == "audio")
        mpv = subprocess.Popen(["mpv", "--no-config", "--no-video", "--ao=null", station.base + audio],
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        floor = subprocess.Popen([args.floor], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        floor_pid = floor.pid
        program.wait_playing(1)
        if len(visible_windows(pid)) < 2:
            raise MeasureError("the desktop lyrics window is not shown")
        time.sleep(2.0)  # both past their start-up
        with Profile(args, "playing", pid):
            both = windows([pid, mpv.pid, floor.pid], 3, args.cpu_seconds)
        if mpv.poll() is not None or program.proc.poll() is not None or floor.poll() is not None:
            raise MeasureError("a player or the Qt reference ended before the windows were over")
        stop_process(floor)
        floor = None
        cpu = list(zip(both[pid], both[mpv.pid]))
        states["playing"] = both[pid]
        states["floor"] = both[floor_pid]

        xdotool("key", "Home")  # the program's hot key hides the main window
        wait_until(lambda: not window_visible(pid, window), "the hot key did not hide the main window")
        time.sleep(1.0)
        with Profile(args, "hidden", pid):
            states["hidden"] = windows([pid], 3, args.state_seconds)[pid]
        # Shown again as a desktop's media controls would (MPRIS Raise).
        dbus_send(f"--dest={MPRIS_NAME}", MPRIS_PATH, "org.mpris.MediaPlayer2.Raise")
        wait_until(lambda: window_visible(pid, window), "MPRIS Raise did not show the main window again")

        mpris("Pause")
        time.sleep(1.5)
        with Profile(args, "paused", pid):
            states["paused"] = windows([pid], 3, args.state_seconds)[pid]
        if len(program.playing) != 1:
            raise MeasureError("the song ended before the windows were over")
        return states, cpu, audio
    finally:
        if mpv:
            stop_process(mpv)
        if floor:
            stop_process(floor)
        program.stop()
        station.stop()


def measure_memory(args, work):
    """Resident memory and open files over many short songs skipped through MPRIS: the
    growth over each of three equal stretches after a warm-up."""
    station = Station(args.station, args.short_catalogue)
    program = Program(args.program, station, os.path.join(work, "data-memory"))
    warm_up = min(50, args.songs // 4)
    stretch = (args.songs - warm_up) // 3
    marks = [warm_up + i * stretch for i in range(4)]
    samples = []
    try:
        wait_for_mpris(program)
        for n in range(1, marks[-1] + 1):
            seen = len(program.playing)
            mpris("Next")
            program.wait_playing(seen + 1)
            if n in marks:
                # Sockets of the song just started close within moments: the files that
                # stay open are the fewest seen over half a second.
                fds = []
                for _ in range(10):
                    time.sleep(0.05)
                    fds.append(open_fds(program.pid))
                samples.append((n, resident_kib(program.pid), min(fds)))
                log(f"  song {n}: {samples[-1][1] / 1024:.1f} MiB resident, {samples[-1][2]} open files")
    finally:
        program.stop()
        station.stop()
    return samples


# --- report -----------------------------------------------------------------------------


class Table:
    def __init__(self):
        self.rows = []  # (figure, min, median, max, target, verdict)

    def add(self, figure, values, fmt, target, within=None):
        """values: at least three runs; within(median) judges the median unless given
        as a verdict already (True/False), None when the figure has no target."""
        lo, mid, hi = min(values), statistics.median(values), max(values)
        verdict = within(mid) if callable(within) else within
        self.rows.append((figure, fmt(lo), fmt(mid), fmt(hi), target,
                          "" if verdict is None else ("ok" if verdict else "OVER")))

    def note(self, figure, text):
        self.rows.append((figure, text, "", "", "", ""))

    def print(self, header):
        head = ("figure", "min", "median", "max", "target", "")
        widths = [max(len(r[i]) for r in self.rows + [head]) for i in range(6)]
        print(header)
        for r in [head] + self.rows:
            if r[2] == "" and r[1] and r[0] != "figure":
                print(f"{r[0]:<{widths[0]}}  {r[1]}")
                continue
            print(f"{r[0]:<{widths[0]}}  {r[1]:>{widths[1]}}  {r[2]:>{widths[2]}}  {r[3]:>{widths[3]}}  "
                  f"{r[4]:<{widths[4]}}  {r[5]}".rstrip())

    def all_within(self):
        return all(r[5] != "OVER" for r in self.rows)


def load_average():
    with open("/proc/loadavg") as f:
        return float(f.read().split()[0])


def warn_if_busy():
    load = load_average()
    if load > 1.0:
        bar = "!" * 78
        log(f"{bar}\n!! WARNING: the load average is {load:.2f}, above one core, before measuring.\n"
            f"!! Other work on this machine will inflate the timings; the CPU ratio is taken\n"
            f"!! side by side and suffers least. Compare figures only between quiet runs.\n{bar}")
    return load


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--bin", required=True, help="folder with sorvane, sorvane-station and sorvane_qt_floor")
    parser.add_argument("--demo-catalogue", required=True)
    parser.add_argument("--short-catalogue", required=True)
    parser.add_argument("--quick", action="store_true",
                        help="short run: 5 s CPU windows, 2 s state windows, 3 starts, 60 songs")
    parser.add_argument("--cpu-seconds", type=int, help="each of the three CPU windows (20)")
    parser.add_argument("--state-seconds", type=int, help="each of the three windows per GUI state (5)")
    parser.add_argument("--songs", type=int, help="short songs for the memory figure (350)")
    parser.add_argument("--starts", type=int, help="program starts for the start-up figure (5)")
    parser.add_argument("--song-starts", type=int, help="songs started for the song-start figure (5)")
    parser.add_argument("--delay-ms", type=int, default=50, help="delay of every station request (50)")
    parser.add_argument("--profile", metavar="DIR",
                        help="perf record the program in each GUI state; reports in DIR/STATE.txt")
    parser.add_argument("--only", default="start,song,session,memory",
                        help="figures to measure, comma-separated: start, song, session, memory")
    args = parser.parse_args()
    quick = args.quick
    for name, full, short in (("cpu_seconds", 20, 5), ("state_seconds", 5, 2), ("songs", 350, 60),
                              ("starts", 5, 3), ("song_starts", 5, 3)):
        if getattr(args, name) is None:
            setattr(args, name, short if quick else full)
    if min(args.starts, args.song_starts) < 3 or args.songs < 12:
        parser.error("at least three runs of each figure (and 12 songs)")
    args.program = os.path.join(args.bin, "sorvane")
    args.station = os.path.join(args.bin, "sorvane-station")
    args.floor = os.path.join(args.bin, "sorvane_qt_floor")

    only = set(args.only.split(","))
    unknown = only - {"start", "song", "session", "memory"}
    if unknown:
        parser.error(f"unknown figures: {', '.join(sorted(unknown))}")

    load_before = warn_if_busy()
    began = time.monotonic()
    table = Table()
    notes = []

    def part(name, title):
        if name not in only:
            return False
        log(f"[{time.monotonic() - began:.0f} s] {title} ...")
        return True

    ms = lambda v: f"{v:.0f} ms"
    work = tempfile.mkdtemp(prefix="sorvane-measure-")
    failed = False
    try:
        if part("start", f"start-up, {args.starts} starts"):
            starts = measure_start_up(args, work)
            table.add(f"start → window mapped ({args.starts} starts)", starts, ms, "≤ 150 ms",
                      lambda m: m <= 150)

        if part("song", f"song start, {args.song_starts} songs, {args.delay_ms} ms per request"):
            runs, lead_ms = measure_song_start(args, work)
            times = [t for t, _ in runs]
            critical = statistics.median(r.count("playlist") for _, r in runs)
            budget = critical * args.delay_ms + 50
            table.add(f"Next → audio request, {args.delay_ms} ms per request ({len(runs)} songs)", times, ms,
                      f"≤ {budget:.0f} ms", lambda m: m <= budget)
            before = runs[len(runs) // 2][1]
            kinds = ", ".join(f"{before.count(k)} {k}" for k in dict.fromkeys(before)) or "none"
            notes.append(f"song start: answered before the audio request: {kinds}; critical path = the "
                         f"playlist replies among them ({critical:.0f} × {args.delay_ms} ms); "
                         f"a dbus-send call's own {lead_ms:.0f} ms are taken off each time")

        if part("session", f"GUI thread in four states and CPU beside mpv ({3 * args.cpu_seconds} s playing)"):
            states, cpu, audio = measure_session(args, work)
            ratios = [s.cpu / m.cpu if m.cpu > 0 else float("inf") for s, m in cpu]
            table.add(f"CPU ÷ mpv, lyrics every {LINE_SECONDS} s, 3 × {args.cpu_seconds} s side by side", ratios,
                      lambda v: f"{v:.2f}×", "≤ 1.00×", lambda m: m <= 1.0)
            table.add("  sorvane CPU", [s.cpu / s.seconds * 1000 for s, _ in cpu], lambda v: f"{v:.1f} ms/s",
                      "", None)
            table.add("  mpv CPU", [m.cpu / m.seconds * 1000 for _, m in cpu], lambda v: f"{v:.1f} ms/s",
                      "", None)
            for key, title, cpu_target, wake_target in (
                    ("idle", "nothing playing, window shown", 0.2, 5),
                    ("paused", "paused, window shown", 0.2, 5),
                    ("playing", "playing, window + desktop lyrics", 1.5, None),
                    ("hidden", "playing, window hidden (Home)", None, None)):
                w = states[key]
                table.add(f"GUI thread CPU, {title}", [x.main_ms_per_s for x in w], lambda v: f"{v:.2f} ms/s",
                          f"≤ {cpu_target} ms/s" if cpu_target else "",
                          (lambda m, t=cpu_target: m <= t) if cpu_target else None)
                table.add(f"GUI thread wake-ups, {title}", [x.main_wakeups_per_s for x in w],
                          lambda v: f"{v:.1f}/s", f"≤ {wake_target}/s" if wake_target else "",
                          (lambda m, t=wake_target: m <= t) if wake_target else None)
            w = states["floor"]
            table.add("  bare Qt Widgets window, the same repaints, at the same time", [x.main_ms_per_s for x in w],
                      lambda v: f"{v:.2f} ms/s", "", None)
            table.add("  its wake-ups", [x.main_wakeups_per_s for x in w], lambda v: f"{v:.1f}/s", "", None)
            for who, index in (("sorvane", 0), ("mpv", 1)):
                total = {}
                for pair in cpu:
                    for name, seconds in pair[index].threads.items():
                        total[name] = total.get(name, 0) + seconds
                parts = ", ".join(f"{name} {seconds:.2f} s" for name, seconds in
                                  sorted(total.items(), key=lambda kv: -kv[1]) if seconds > 0)
                notes.append(f"{who} threads over the {3 * args.cpu_seconds} s: {parts}")
            notes.append(f"mpv played {audio} from the station, as the program did")

        if part("memory", f"memory over {args.songs} songs"):
            samples = measure_memory(args, work)
            growth = [(b[1] - a[1]) / 1024 for a, b in zip(samples, samples[1:])]
            files = [b[2] - a[2] for a, b in zip(samples, samples[1:])]
            stretch = samples[1][0] - samples[0][0]
            table.add(f"resident memory growth per {stretch} songs (from song {samples[0][0]})", growth,
                      lambda v: f"{v:+.1f} MiB", "≤ +1.0 MiB each", max(growth) <= 1.0)
            table.add(f"open files growth per {stretch} songs", files, lambda v: f"{v:+.0f}",
                      "≤ +0 in all", sum(files) <= 0)
            notes.append(f"resident memory at song {samples[0][0]}: {samples[0][1] / 1024:.1f} MiB, "
                         f"at song {samples[-1][0]}: {samples[-1][1] / 1024:.1f} MiB")
        log(f"done in {time.monotonic() - began:.0f} s")
    except (MeasureError, subprocess.SubprocessError, OSError) as e:
        log(f"measure: {e}")
        failed = True
    finally:
        shutil.rmtree(work, ignore_errors=True)
        if table.rows:
            load_after = load_average()
            header = (f"sorvane measured{' (QUICK: windows shorter than the targets ask)' if quick else ''}; "
                      f"load average {load_before:.2f} before, {load_after:.2f} after"
                      f"{'  <-- BUSY MACHINE' if max(load_before, load_after) > 1.0 else ''}")
            table.print(header)
            for n in notes:
                print(f"  {n}")
    if failed:
        return 1
    return 0 if table.all_within() else 3


if __name__ == "__main__":
    sys.exit(main())
