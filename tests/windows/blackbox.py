#!/usr/bin/python3
"""minute-alarm.exe under Wine on a private desktop, in a fresh prefix. Wine hands hot keys
only to its own windows, so the keys go to the program's window; probe.exe reads the texts.
Usage: blackbox.py MINUTE_ALARM_EXE PROBE_EXE"""
import contextlib, os, shutil, subprocess, sys, time
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import harness as h  # noqa: E402

BUILT, PROBE = (os.path.abspath(a) for a in sys.argv[1:3])
WINE = next(w for w in ("/usr/lib/wine/wine64", "/usr/bin/wine64") if os.path.exists(w))
desk = h.Desktop()
# A folder named outside the ANSI code page (1252 here), as many users' profiles are.
FOLDER = os.path.join(desk.tmp, "Дмитрий")
os.mkdir(FOLDER)
EXE = shutil.copy(BUILT, FOLDER)
shutil.copy(os.path.join(os.path.dirname(BUILT), "test.mp3"), FOLDER)
env = dict(WINEPREFIX=os.path.join(desk.tmp, "prefix"), WINEDEBUG="-all",
           WINEDLLOVERRIDES="mscoree,mshtml=")


def texts():
    out = subprocess.run([WINE, PROBE], env={**desk.env, **env}, capture_output=True, text=True,
                         timeout=30)
    return out.stdout.splitlines()


def until(index, expected, timeout=10):
    return h.wait(lambda: texts()[index:index + 1] == [expected], timeout, f"{expected!r}")


def key(win, *keys):
    desk.xdotool("windowfocus", "--sync", str(win.id))
    desk.keys(*keys, delay=60)


try:
    # 12 s idle for a 64-bit prefix; one with 32-bit Wine, beside the lint, takes far longer.
    subprocess.run([WINE, "wineboot", "-i"], env={**desk.env, **env}, capture_output=True,
                   check=True, timeout=150)
    app = desk.spawn(WINE, EXE, **env)
    win = h.wait(lambda: desk.windows(title="hot key F11"), 30, "main window")[0]
    h.wait(lambda: texts()[:4] == ["hot key F11", "stop", "20", "Minute Alarm \u00b7 F11 start/stop"],
           10, lambda: f"the first texts (they are {texts()})")
    rec = desk.record()
    key(win, *["F9"] * 17)
    until(2, "3")
    key(win, "F11")  # the title's 3 is waited for first: a slow probe could miss it
    # Wine may take seconds to act on a key, and the alarm's first play can hold the title 3
    # back until the 4 replaces it: the count reaching 3 is the first title of 3 or more.
    heard = h.wait(lambda: desk.title(win).isdigit() and int(desk.title(win)) >= 3
                   and time.monotonic(), 30, lambda: f"title 3 (the title: {desk.title(win)!r})")
    until(1, "Stop Timer")
    until(0, "5")
    with contextlib.suppress(TimeoutError):  # a late chime is to be seen late, not missed
        h.wait(lambda: rec.onsets, heard + 3 - time.monotonic(), "chime")
    onsets = [round(o - heard, 3) for o in rec.onsets]
    assert len(onsets) == 1 and -0.1 < onsets[0] < 1, \
        f"chimes {onsets} s from the title 3; texts {texts()}; log {open(app.log).read()[-500:]!r}"
    # No sound to play, and no server: one box of the program's own says why, the count goes on.
    os.remove(os.path.join(FOLDER, "test.mp3"))
    desk.stop(desk.pulse)
    key(win, *["F10"] * 5)
    until(0, "9")
    box = h.wait(lambda: desk.windows(title="Minute Alarm"), 10, "the sound's box")
    assert len(box) == 1 and len(texts()[-1]) > len("box: "), texts()
    until(0, "11")
    key(box[0], "Return")
    h.wait(lambda: not desk.windows(title="Minute Alarm"), 10, "the box answered")
    key(win, "F11")
    until(1, "Start Timer")

    # A second instance finds F11 taken, says so and ends when its box is answered.
    second = desk.spawn(WINE, EXE, **env)
    box = h.wait(lambda: desk.windows(title="Minute Alarm"), 30, "message box")[0]
    assert texts()[-1] == "box: 這個熱鍵已被其他程式使用", texts()
    key(box, "Return")
    assert second.wait(10) == 0
    desk.close_window(win)
    assert app.wait(10) == 0
    print("passed")
finally:
    subprocess.run([os.path.join(os.path.dirname(WINE), "wineserver"), "-k"], env={**desk.env, **env})
    desk.close()
