#!/usr/bin/python3
"""The Linux program on a private desktop, watched only from outside; keys come while another
client has the focus. Usage: test_desktop.py PROGRAM [scenario]"""
import os, random, shutil, signal, subprocess, sys, tempfile, time, unittest
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import harness as h  # noqa: E402

PROGRAM, TITLE, NAME = None, "hot key F11", "Minute Alarm"
HERE = os.path.dirname(os.path.abspath(__file__))
CHIME = os.path.join(os.path.dirname(os.path.dirname(HERE)), "assets", "test.mp3")


class Scenario(unittest.TestCase):
    def setUp(self):
        self.desk = h.Desktop()
        self.addCleanup(self.desk.close)

    def launch(self, sound=None, title=TITLE, folder="copy", **env):
        program = PROGRAM
        if sound:  # a copy of the program, beside a test.mp3 of its own
            os.makedirs(folder := os.path.join(self.desk.tmp, folder))
            program = shutil.copy(PROGRAM, folder)
            shutil.copy(os.path.join(os.path.dirname(PROGRAM), "io.github.minutealarm.MinuteAlarm.png"), folder)
            sound(os.path.join(folder, "test.mp3"))
        # Through a link, as from /usr/bin: the program looks for its sound beside itself.
        os.symlink(program, link := os.path.join(tempfile.mkdtemp(dir=self.desk.tmp), "minute-alarm"))
        self.proc = self.desk.spawn(link, **env)
        self.addCleanup(lambda: self.assertNotRegex(open(self.proc.log).read(), "Sanitizer|runtime error"))
        self.addCleanup(self.desk.stop, self.proc)
        self.win = h.wait(lambda: self.desk.windows(self.proc.pid, title), 15, title)[0]
        self.presses = self.desk.focus_elsewhere()

    def until(self, get, timeout=3):
        return h.wait(get, timeout, "the expected state")

    def text(self, role="text"):
        return h.texts(self.proc.pid, role)

    def tick(self, title, timeout=3):  # when the title showed it
        return self.until(lambda: self.desk.title(self.win) == title and time.monotonic(), timeout)

    def choose(self, second):
        now = int(self.text()[0])
        self.desk.keys(*(["F10"] * (second - now) + ["F9"] * (now - second)), delay=20)
        self.until(lambda: self.text() == [str(second)])

    def alarm_ahead(self, ahead=3):  # chooses a second a few ticks on; when its tick came
        second = int(self.desk.title(self.win)) + ahead
        self.choose(second)
        return self.tick(str(second), ahead + 1)

    def heard(self, recorder, tick):
        time.sleep(0.5)
        self.assertTrue([o for o in recorder.onsets if abs(o - tick) < 0.5], (tick, recorder.onsets))


class Basic(Scenario):
    def test_keys_chime_output_device_stop_repeat_and_close(self):
        # A Wayland session without the portal's keys, a GDK_BACKEND, deep long-named folders.
        deep = "/".join(("鬧鐘響了" * 20, "будильник" * 13, "鬧鐘響了" * 20))
        self.launch(lambda path: shutil.copy(CHIME, path), folder=deep,
                    WAYLAND_DISPLAY="wayland-0", GDK_BACKEND="wayland")
        self.assertIn("no desktop portal offers global shortcuts", open(self.proc.log).read())
        rec = self.desk.record()
        self.assertEqual((self.win.get_geometry().width, self.win.get_geometry().height), (236, 80))
        icon = self.until(lambda: self.win.get_full_property(
            self.desk.x.intern_atom("_NET_WM_ICON"), h.X.AnyPropertyType))
        self.assertEqual(list(icon.value[:2]), [48, 48])
        self.assertEqual((self.text(), self.text("label")[0]), (["20"], "stop"))
        self.assertEqual(h.texts(self.proc.pid, "text", name=True), ["Alarm second"])
        self.desk.keys("Num_Lock", "Caps_Lock")  # locks must not get in the way
        self.choose(2)
        self.desk.keys("Num_Lock", "Caps_Lock", "F11")
        self.until(lambda: "Stop Timer" in self.text("label"))
        first = self.tick("2")
        self.choose(7)
        self.tick("4")  # the first chime is over: PulseAudio moves a playing one to a new default
        self.desk.pactl("load-module", "module-null-sink", "sink_name=other")
        self.desk.pactl("set-default-sink", "other")  # the next chime follows the new output
        other = self.desk.record("other")  # a new sink's monitor takes some 2 s to sound
        # By now the chime (1.25 s) has long been played out: PulseAudio's drain ends at 2.2 s.
        self.assertEqual(self.desk.streams(), [], "a stream kept after its chime")
        second = self.tick("7")
        self.desk.keys("F11")
        self.until(lambda: "Start Timer" in self.text("label"))
        time.sleep(1.2)
        self.assertEqual(self.desk.title(self.win), "7", "the title moved after the stop")
        self.until(lambda: self.desk.streams() == [])  # once the chime is over, while stopped
        for recorder, tick in ((rec, first), (other, second)):
            self.assertEqual(len(recorder.onsets), 1, "one chime on each output")
            self.heard(recorder, tick)
            self.assertLess(max(recorder.gaps), 0.5, "digital silence (ms) inside the chime")
        self.desk.xdotool("keydown", "F10", "sleep", "1.5", "keyup", "F10")  # the desktop repeats
        self.assertGreater(int(self.text()[0]), 10)
        self.assertFalse({"F9", "F10", "F11"} & set(self.presses()), "keys reached the focused window")
        self.desk.close_window(self.win)
        self.assertEqual(self.proc.wait(5), 0)
        self.assertEqual(self.desk.grab(["F9", "F10", "F11"]), [], "keys held after the end")


class TakenKey(Scenario):
    def test_message_then_end_releasing_the_keys_it_took(self):
        holder = h.display.Display()
        self.assertEqual(self.desk.grab(["F10"], h.X.Mod2Mask, holder), [])  # with NumLock only
        self.launch(title=NAME)
        self.assertEqual(self.desk.windows(self.proc.pid), [self.win], "only the message shows")
        self.desk.close_window(self.win)
        self.assertEqual(self.proc.wait(5), 0)
        self.assertEqual(self.desk.grab(["F9", "F11"]), [])


class Portal(Scenario):  # AT-SPI keeps to the first desktop of its process: one test uses it
    def portal(self, *args, **env):  # a back end, or a front end that takes the name
        portal = self.desk.spawn("/usr/bin/python3", "-B", os.path.join(HERE, "fake_portal.py"),
                                 *args, **env)
        self.until(lambda: "ready" in open(portal.log).read(), 10)
        portal.said = lambda what: open(portal.log).read().count(what)
        return portal

    def call(self, method, *args):
        subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.portal.Desktop",
                        "--object-path", "/org/freedesktop/portal/desktop", "--method",
                        "test.Portal." + method, *args], env=self.desk.env, check=True, capture_output=True)

    def press(self, name, expected, odd="false"):
        self.call("Emit", name, odd)
        self.until(lambda: self.text() == [expected])

    def test_refused_when_the_portal_does_not_answer(self):
        self.portal(FAKE_PORTAL_HANG="BindShortcuts")
        self.launch(title=NAME, WAYLAND_DISPLAY="none")  # the message for a key it cannot have
        self.desk.close_window(self.win)
        self.assertEqual(self.proc.wait(5), 0)

    def test_keys_back_after_the_portal_restarts_and_closing_waits_for_none(self):
        backend, portal = self.portal("backend"), self.portal()
        self.launch(WAYLAND_DISPLAY="none")  # no compositor there: an X11 window
        for name, odd, expected in (("3", "false", "21"), ("3", "true", "21"), ("2", "false", "20")):
            self.press(name, expected, odd)
        session = open(portal.log).read().split("bound ")[1].split()[0]
        self.desk.stop(portal)
        portal = self.portal()
        self.until(lambda: portal.said("bound"), 10)
        self.assertIn(f"closed {session}", open(backend.log).read(), "the old session, in the back end")
        self.press("3", "21")
        self.call("Close")  # a session the portal closed is made again
        self.until(lambda: portal.said("bound") == 2, 10)
        self.press("2", "20")
        self.desk.stop(portal)  # back refusing: asked three times a minute at most, then a box
        portal = self.portal(FAKE_PORTAL_ANSWER="2")
        self.until(lambda: self.desk.windows(self.proc.pid, NAME), 15)
        time.sleep(3)
        self.assertLessEqual(portal.said("asked"), 3)
        self.assertEqual(len(self.desk.windows(self.proc.pid)), 2, "the window and one box")
        os.kill(portal.pid, signal.SIGSTOP)
        self.desk.close_window(self.win)
        self.assertEqual(self.proc.wait(1), 0)
        self.desk.stop(portal, signal.SIGKILL)

    def test_start_up_waits_for_no_portal_that_hands_its_name_over(self):  # no AT-SPI here
        self.portal(FAKE_PORTAL_HANG="all")
        self.desk.spawn("sh", "-c", f"sleep 1 && exec /usr/bin/python3 -B {HERE}/fake_portal.py")
        begun = time.monotonic()
        self.launch(WAYLAND_DISPLAY="none")
        self.assertLess(time.monotonic() - begun, 11)
        self.call("Emit", "1", "false")
        self.tick("1")


class Faults(Scenario):  # in the sanitizer build, as hardening
    def test_server_hangs_file_goes_bad_x_server_goes_one_box_each_out_of_the_way(self):
        self.launch(lambda path: shutil.copy(CHIME, path))
        rec = self.desk.record()
        self.choose(2)
        self.desk.keys("F11")
        self.heard(rec, self.tick("2"))
        second = int(self.desk.title(self.win)) + 3
        self.choose(second)
        self.tick(str(second - 1))
        os.kill(self.desk.pulse.pid, signal.SIGSTOP)  # the sound server hangs over an alarm
        box = self.until(lambda: self.desk.windows(self.proc.pid, NAME), 15)[0]  # one box says so
        user_time = box.get_full_property(self.desk.x.intern_atom("_NET_WM_USER_TIME"), 0)
        self.assertEqual(list(user_time.value), [0], "a window manager would give the box the focus")
        self.tick(str(second + 3))  # the count goes on
        os.kill(self.desk.pulse.pid, signal.SIGCONT)
        time.sleep(1)
        self.assertEqual(len(rec.onsets), 1, "a chime away from its tick")
        self.heard(rec, self.alarm_ahead())  # the next alarm is on time
        while boxes := self.desk.windows(self.proc.pid, NAME):  # each fault told, one after another
            self.desk.close_window(boxes[0])
            time.sleep(0.5)
        with open(sound := os.path.join(self.desk.tmp, "copy", "test.mp3.new"), "wb") as f:
            f.write(random.Random(5).randbytes(65536))  # a damaged sound file
        os.replace(sound, sound[:-4])
        for _ in range(2):  # faults while the box is open bring no box of their own
            self.alarm_ahead()
        self.desk.close_window(self.until(lambda: self.desk.windows(self.proc.pid, NAME))[0])
        self.alarm_ahead()  # the same fault, once answered, is not told again
        time.sleep(0.5)
        self.assertEqual(self.desk.windows(self.proc.pid, NAME), [])
        self.desk.stop(self.desk.xvfb, signal.SIGKILL)
        self.assertGreaterEqual(self.proc.wait(5), 0, "ended by a signal")


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
