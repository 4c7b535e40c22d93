#!/usr/bin/python3
"""minute-alarm.exe under Wine on a private desktop, in a fresh prefix. Wine hands hot keys
only to its own windows, so the keys go to the program's window; probe.exe reads the texts.
Usage: blackbox.py MINUTE_ALARM_EXE PROBE_EXE"""
import contextlib, os, shutil, subprocess, sys, time
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import harness as h  # noqa: E402

BUILT, PROBE = (os.path.abspath(a) for a in sys.argv[1:3])
WINE = next(w for w in ("/usr/lib/wine/wine64", "/usr/bin/wine64") if os.path.exists(w))
WINE_MAJOR = int(subprocess.run([WINE, "--version"], capture_output=True, text=True)
                 .stdout.split("-")[1].split(".")[0])
desk = h.Desktop()
# A folder named outside the ANSI code page (1252 here), as many users' profiles are.
FOLDER = os.path.join(desk.tmp, "Дмитрий")
os.mkdir(FOLDER)
EXE, SOUND = shutil.copy(BUILT, FOLDER), os.path.join(FOLDER, "test.mp3")
CHIME = open(os.path.join(os.path.dirname(BUILT), "test.mp3"), "rb").read()
env = dict(WINEPREFIX=os.path.join(desk.tmp, "prefix"), WINEDEBUG="-all",
           WINEDLLOVERRIDES="mscoree,mshtml=")


def texts(*args):
    out = subprocess.run([WINE, PROBE, *args], env={**desk.env, **env}, capture_output=True,
                         text=True, timeout=30)
    return out.stdout.splitlines()


def until(index, expected, timeout=10):
    return h.wait(lambda: texts()[index:index + 1] == [expected], timeout, f"{expected!r}")


def key(win, *keys):
    desk.xdotool("windowfocus", "--sync", str(win.id))
    desk.keys(*keys, delay=60)


def start(sound=CHIME, title="hot key F11"):
    with open(SOUND, "wb") as f:
        f.write(sound)
    app = desk.spawn(WINE, EXE, **env)
    return app, h.wait(lambda: desk.windows(title=title), 30, title)[0]


def alarm_soon(win, ahead=4):  # the chosen second a few ticks on; its tick, once it has come
    now, _, chosen = texts()[:3]
    now, chosen = int(now), int(chosen)
    key(win, *["F10"] * (now + ahead - chosen))
    until(2, str(now + ahead))
    h.wait(lambda: int(desk.title(win)) >= now + ahead and time.monotonic(), 10, "the alarm")


def boxes(count, timeout=6):  # the program's own boxes, once there are `count` of them
    return h.wait(lambda: len(found := desk.windows(title="Minute Alarm")) == count and found or
                  count == 0, timeout, f"{count} boxes")


try:
    # 12 s idle for a 64-bit prefix; one with 32-bit Wine, beside the lint, takes far longer.
    subprocess.run([WINE, "wineboot", "-i"], env={**desk.env, **env}, capture_output=True,
                   check=True, timeout=150)
    app, win = start()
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
    with contextlib.suppress(TimeoutError):  # a late chime is to be seen late, not missed
        h.wait(lambda: rec.onsets, heard + 3 - time.monotonic(), "chime")
    onsets = [round(o - heard, 3) for o in rec.onsets]
    assert len(onsets) == 1 and -0.1 < onsets[0] < 1, \
        f"chimes {onsets} s from the title 3; texts {texts()}; log {open(app.log).read()[-500:]!r}"
    # A second instance finds F11 taken, says so and ends when its box is answered.
    second = desk.spawn(WINE, EXE, **env)
    key(boxes(1, 30)[0], "Return")
    assert second.wait(10) == 0
    # No sound file: one box names it, not joined as the fault goes on; closed with it open.
    os.remove(SOUND)
    alarm_soon(win)
    boxes(1)
    assert 'box: The alarm sound "test.mp3" was not found beside the program' in texts()[-1], texts()
    alarm_soon(win)
    time.sleep(2)
    boxes(1)
    desk.close_window(win)
    assert app.wait(10) == 0, "closed with its box open"
    # Closed, and logged off, while its sound plays: ended cleanly, the keys free for another.
    for way_out in (lambda: desk.close_window(win), lambda: texts("logoff")):
        heard = len(rec.onsets)
        app, win = start(CHIME * 10)
        key(win, *["F9"] * 17, "F11")
        h.wait(lambda: len(rec.onsets) > heard, 30, "the long sound")
        way_out()
        # Wine 10's player now and then never returns from "close all" while it plays (a
        # third of the closes, "stop" first or not): the watchdog ends the program with 3.
        assert app.wait(10) == 0 or (app.returncode == 3 and WINE_MAJOR >= 10), app.returncode
        print("closed: " + ("clean" if app.returncode == 0 else "the player hung, ended with 3"))
    app, win = start()  # the keys are free: no box says they are taken
    desk.close_window(win)
    assert app.wait(10) == 0
    print("passed")
finally:
    subprocess.run([os.path.join(os.path.dirname(WINE), "wineserver"), "-k"], env={**desk.env, **env})
    desk.close()
