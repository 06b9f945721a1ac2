# SPDX-License-Identifier: MIT
"""Scenarios of games played: whole games, increments, records, the game-over sound, the Time control
dialog typed into."""

from e2e_checks import *  # noqa: F401,F403
from e2e_sound import *  # noqa: F401,F403
from e2e_desktop import *  # noqa: F401,F403
from e2e_player import *  # noqa: F401,F403
from e2e_states import *  # noqa: F401,F403



def read_header_file(record):
    """The lines of the PGN header file beside a game record, [] when it has none."""
    try:
        with open(record[:-4] + ".pgn", encoding="utf-8") as f:
            return f.read().split("\n")
    except OSError:
        return []

def scenario_whole_game(session):
    """A 1-minute game played to its end: the play time set through the dialog, the game started with
    "&Play Setup Game", both sides moving, a pause and a resume, the game-over state and its sound."""
    p = session.start_and_wait_board()
    p.park_pointer()  # the glyphs read below are compared with later shots, taken with the pointer elsewhere
    first = wait_board_still(p)
    session.keep(first, "start")
    five = read_clock_glyphs(p, first, "B")  # the running side before the first tap is B, drawn in black

    set_play_time(session, p, 0, 1)
    check(session.stored("PlayTime") == 1, "the play time was not stored as 1 minute: %r" % session.stored("PlayTime"))
    # The dialog does not touch the game in progress: still 0:05:00, once the frames after the dialog have
    # reached the screen (on a loaded machine they may come some time after its title bar has gone).
    try:
        p.wait_shot(lambda img: shows_glyphs(p, img, "B", five), 5, "side B's time as before the dialog")
    except CheckFailed:
        session.keep(p.shot(), "dialog-closed")
        raise CheckFailed("the dialog changed the game in progress")

    new_setup_game(p)
    def shows_new_time(img):
        g = p.time_glyphs(img, "B")
        return len(g) == 7 and not same_glyph(g[3], five[3])
    one = p.wait_shot(shows_new_time, 5, "the board to show the new play time")
    session.keep(one, "one-minute")
    g = read_clock_glyphs(p, one, "B")
    check(all(same_glyph(g[i], g[0]) for i in (2, 5, 6)) and same_glyph(g[4], g[1]),
          "side B does not show 0:01:00")
    for i in (0, 1, 2, 4, 5, 6):
        check(same_glyph(g[i], five[i]), "only the minutes' digit should differ between 0:05:00 and 0:01:00")

    # A tap on side A's half before the start does nothing.
    a_top = p.half("A")
    p.tap(120, (a_top[1] + a_top[3]) // 2)
    changes, _, _, _ = ClockWatch(p).watch(1.5)
    check(changes == {"A": 0, "B": 0}, "a tap on side A's half started the game: %r" % changes)

    # The start tap on side B's half starts side A's clock with the push sound.
    b = p.half("B")
    played_before = len(session.audio.sounds())
    zero, colon, t_a1 = start_tap(p)
    watch = ClockWatch(p)
    changes, status_changes, img, spent = watch.watch(5.0 - (time.monotonic() - t_a1))
    session.keep(img, "a-running")
    log("side A ran %.2f s: changes %r, status changes %r" % (spent, changes, status_changes))
    check(changes["B"] == 0, "side B's time changed while side A ran")
    check(spent - 1.5 - watch.unseen <= changes["A"] <= spent + 1.5,
          "side A's clock changed %d times in %.1f s" % (changes["A"], spent))
    check(status_changes["A"] >= 3, "the move number is not typed out in side A's half")
    wait_for(lambda: session.sounds.names(session.audio)[played_before:played_before + 1] == ["push"], 3,
             "the push sound of the start tap")
    a_run = time.monotonic() - t_a1

    # Side A taps its half: side B's clock runs, with the pop sound.
    t_b = time.monotonic()
    hand_over(p, "B")
    changes, status_changes, img, spent = watch.watch(4.0)
    session.keep(img, "b-running")
    log("side B ran %.2f s: changes %r" % (spent, changes))
    check(changes["A"] == 0, "side A's time changed while side B ran")
    check(spent - 1.5 - watch.unseen <= changes["B"] <= spent + 1.5,
          "side B's clock changed %d times in %.1f s" % (changes["B"], spent))
    check(status_changes["B"] >= 3, "the move number is not typed out in side B's half")
    wait_for(lambda: "pop" in session.sounds.names(session.audio)[played_before:], 3, "the pop sound")

    # A pause freezes side B's clock and the status line; taps do nothing meanwhile.
    before_pause = p.shot()
    heard = len(session.audio.sounds())
    tap_pause(p)
    wait_for(lambda: len(session.audio.sounds()) > heard, 3, "the sound of the pause")
    # The status line is drawn right after the sound starts: wait until it shows, standing still.
    last = [None]

    def status_stands(img):
        region = p.status_region(img, "B").data
        same, last[0] = region == last[0], region
        return same
    p.wait_shot(status_stands, 3, "the status line to stand still")
    p.tap(120, (b[1] + b[3]) // 2)
    changes, status_changes, paused_img, spent = watch.watch(3.0)
    session.keep(paused_img, "paused")
    log("paused %.2f s: changes %r, status %r" % (spent, changes, status_changes))
    check(changes == {"A": 0, "B": 0}, "a clock moved during the pause: %r" % changes)
    check(p.time_region(paused_img, "A").data == p.time_region(before_pause, "A").data,
          "side A's time changed when the pause began")
    check(any(any(row) for row in p.status_region(paused_img, "B").ink_mask()), "no status text while paused")
    check(status_changes == {"A": 0, "B": 0}, "the status line changed during the pause")

    # Resumed: side B's clock moves again.
    heard = len(session.audio.sounds())
    tap_pause(p)
    wait_for(lambda: len(session.audio.sounds()) > heard, 3, "the sound of the resume")
    changes, _, img, spent = watch.watch(2.5)
    check(changes["B"] >= 1 and changes["A"] == 0, "side B's clock did not resume: %r" % changes)
    b_run = time.monotonic() - t_b

    # Side B hands over to side A, whose clock now runs out.
    t_a2 = time.monotonic()
    sounds_before_end = len(session.audio.sounds())
    hand_over(p, "A")

    changes, status_changes, img, spent = watch.watch(75.0, stop=lambda img: False if time.monotonic() - t_a2 < 50
                                                      else _all_zero(p, img, zero, colon))
    over_at = time.monotonic()
    a_total = a_run + (over_at - t_a2)
    session.keep(img, "game-over")
    log("side A's second turn %.2f s, side A in all %.2f s, B %.2f s" % (over_at - t_a2, a_total, b_run))
    check(_all_zero(p, img, zero, colon), "side A's clock did not reach 0:00:00")
    # A's 60 s are charged in whole seconds; each turn's unfinished second is charged to nobody.
    check(59.0 <= a_total <= 63.5 + watch.longest, "side A's minute lasted %.1f s of real time" % a_total)

    # The game-over sound plays once.
    wait_for(lambda: session.sounds.names(session.audio)[sounds_before_end:].count("gameover") == 1, 20,
             "the game-over sound")

    # Over: the clocks stand, the status line stands, taps change nothing and play nothing.
    sounds_now = len(session.audio.sounds())
    p.tap(120, (a_top[1] + a_top[3]) // 2)
    p.tap(120, (b[1] + b[3]) // 2)
    changes, status_changes, final, spent = watch.watch(2.5)
    session.keep(final, "after-game-over")
    check(changes == {"A": 0, "B": 0}, "a clock changed after the game was over: %r" % changes)
    check(status_changes["A"] == 0, "the status line does not stand still after the game is over")
    check(any(any(row) for row in p.status_region(final, "A").ink_mask()), "no status text in the losing side's half")
    time.sleep(0.5)
    check(len(session.audio.sounds()) == sounds_now, "a tap after the game's end played a sound")
    names = session.sounds.names(session.audio)
    log("sounds heard:", names)
    # Start tap, A to B, the pause's and the resume's own sounds, B to A, the end.
    check(len(names) == 6 and names[:2] == ["push", "pop"] and names[4:] == ["push", "gameover"]
          and all(n.startswith("other") for n in names[2:4]) and names[2] != names[3],
          "the sounds of the game were %r" % names)
    p.check_alive()


def scenario_increment_game(session):
    """A 1-minute game with a 10-s Fischer increment, set up through the "Time &control..." dialog and played to
    its end: side A presses once, so its clock runs out 70 s after the start tap, counted to the millisecond."""
    p = session.start_and_wait_board()
    choose(p, "Tools", "c")
    caption, img = wait_dialog(p)
    session.keep(img, "time-control")
    left, top, right, bottom = caption
    # The template's units are 1.5 pixels at 96 dpi; its client area starts below the caption, inside a
    # 3-pixel frame. Fischer is the second mode button (72, 12, 60 x 10), the increment field at (74, 68).
    client_left = left + 3

    def unit(x, y):
        return client_left + int(x * 1.5), bottom + int(y * 1.5)
    # The minutes of side A have the focus: 1 minute.
    p.keys("End", "BackSpace", "BackSpace", "BackSpace")
    p.type("1")
    p.tap(*unit(100, 17))
    p.tap(*unit(81, 74))
    p.keys("End", "BackSpace", "BackSpace", "BackSpace")
    p.type("10")
    session.keep(p.shot(), "time-control-filled")
    tap_caption_ok(p, caption)
    wait_no_dialog(p)
    for name, value in (("TimeControl", 1), ("PlayTime", 1), ("IncrementSeconds", 10), ("PlayTimeB", 0)):
        check(session.stored(name) == value, "%s was stored as %r, not %r" % (name, session.stored(name), value))

    new_setup_game(p)
    def shows_one_minute(img):
        g = p.time_glyphs(img, "B")
        return len(g) == 7 and not same_glyph(g[3], g[0])
    img = p.wait_shot(shows_one_minute, 5, "the board to show the new control")
    session.keep(img, "increment-ready")

    zero, colon, t_a1 = start_tap(p)
    watch = ClockWatch(p)
    watch.watch(3.0 - (time.monotonic() - t_a1))
    # Side A's press: its clock gains 10 s, side B's runs.
    a_run = time.monotonic() - t_a1
    hand_over(p, "B")
    watch.watch(2.0)
    t_a2 = time.monotonic()
    hand_over(p, "A")
    _, _, img, _ = watch.watch(90.0, stop=lambda img: time.monotonic() - t_a2 > 55 and _all_zero(p, img, zero, colon))
    over_at = time.monotonic()
    session.keep(img, "increment-over")
    check(_all_zero(p, img, zero, colon), "side A's clock did not reach 0:00:00")
    a_total = a_run + (over_at - t_a2)
    log("side A ran %.2f s in all" % a_total)
    # 60 s and one increment of 10 s; the start tap gains nothing and time is charged to the millisecond.
    check(69.0 <= a_total <= 71.0 + watch.longest, "side A's 60 + 10 s lasted %.1f s of real time" % a_total)
    check(any(any(row) for row in p.status_region(img, "A").ink_mask()), "no status text at the game's end")
    p.check_alive()


def _record_game(session, p):
    """Three presses, Ctrl+Z, a press: returns the moments of the presses that stand."""
    b = p.half("B")
    p.tap(p.width // 2, (b[1] + b[3]) // 2)
    t_start = time.monotonic()
    p.wait_shot(lambda img: len(p.time_glyphs(img, "A")) == 7 and not p.time_glyphs(img, "B"), 3,
                "side A's clock to run")
    time.sleep(1.0)
    t_a = time.monotonic()
    hand_over(p, "B")
    time.sleep(1.0)
    hand_over(p, "A")
    time.sleep(0.5)
    # Ctrl+Z takes back side B's press: side B is on move again.
    p.keys("ctrl+z")
    p.wait_shot(lambda img: len(p.time_glyphs(img, "B")) == 7 and not p.time_glyphs(img, "A"), 3,
                "side B's clock to run again after the undo")
    time.sleep(0.5)
    t_b = time.monotonic()
    hand_over(p, "A")
    time.sleep(0.5)
    return t_start, t_a, t_b


def scenario_game_record(session):
    """A game's record: three presses, Ctrl+Z, a press, the program ended with SIGTERM (which takes the Exit
    path), the record read back."""
    games = os.path.join(session.desktop.env["XDG_DATA_HOME"], "pendrall", "games")
    p = session.start_and_wait_board()
    t_start, t_a, t_b = _record_game(session, p)
    signalled = time.monotonic()
    p.process.send_signal(signal.SIGTERM)
    try:
        code = p.process.wait(timeout=5)
    except subprocess.TimeoutExpired:
        raise CheckFailed("SIGTERM did not end the program within 5 s")
    log("after SIGTERM: %r in %.2f s" % (code, time.monotonic() - signalled))
    check(code == 0, "the program ended with exit code %r" % code)
    records = sorted(n for n in os.listdir(games) if n.endswith(".csv"))
    check(len(records) == 1, "expected one record, found %r" % records)
    check(re.match(r"\d{4}-\d{2}-\d{2}_\d{6}\.csv$", records[0]), "the record's name %r is no start time" % records[0])
    with open(os.path.join(games, records[0]), encoding="utf-8") as f:
        lines = f.read().split("\n")
    log("record:", lines)
    check(lines[0] == "move,side,colour,used_ms,left_ms,clock,note", "the record's first line is %r" % lines[0])
    header = read_header_file(os.path.join(games, records[0]))
    check('[Termination "unterminated"]' in header, "the header file does not say the game was unfinished: %r"
          % header)
    body = lines[1:]
    check(body[-1] == "", "the record does not end with a line break")
    every = [row.split(",") for row in body[:-1]]
    # The undone press stays where it was made, marked; the presses that stand are the others.
    check([r[:2] + [r[6]] for r in every if r[6] == "undone"] == [["1", "B", "undone"]] and every[2][6] == "undone",
          "the undone press is not marked in its place: %r" % every)
    rows = [r for r in every if r[6] != "undone"]
    check([r[:3] for r in rows] == [["0", "B", "black"], ["1", "A", "white"], ["1", "B", "black"]],
          "the presses that stand in the record are %r" % rows)
    check(rows[0][6] == "start" and rows[1][6] == "" and rows[2][6] == "", "notes %r" % [r[6] for r in rows])

    def seconds(text):
        h, m, s = text.split(":")
        return int(h) * 3600 + int(m) * 60 + float(s)
    used_a, used_b = int(rows[1][3]) / 1000, int(rows[2][3]) / 1000
    # Side B's move ran from its start, through the undone press, to its last press.
    check(abs(used_a - (t_a - t_start)) < 0.6, "side A's move took %.3f s, the record says %.3f" % (t_a - t_start, used_a))
    check(1.8 < used_b < 3.5, "side B's move (1 s, 0.5 s undone, 0.5 s) is recorded as %.3f s" % used_b)
    check(abs(int(rows[1][4]) / 1000 - (300 - used_a)) < 1.01, "side A's time left %r" % rows[1][4])
    check(all(re.match(r"\d+$", r[3]) and re.match(r"\d+$", r[4]) and re.match(r"\d+:\d{2}:\d{2}$", r[5])
              and seconds(r[5]) == int(r[4]) // 1000 for r in rows),
          "the times are not ms with the clock's h:mm:ss: %r" % rows)


def _all_zero(p, img, zero, colon):
    g = p.time_glyphs(img, "A")
    return (len(g) == 7 and all(same_glyph(g[i], zero) for i in (0, 2, 3, 5, 6))
            and same_glyph(g[1], colon) and same_glyph(g[4], colon))


def run_down_side_a(session, p, watch):
    """Starts a game with the start tap and lets side A's minute run out; returns the shot of its end."""
    zero, colon, start = start_tap(p)
    _, _, img, _ = watch.watch(80.0, stop=lambda img: time.monotonic() - start > 50 and _all_zero(p, img, zero, colon))
    check(_all_zero(p, img, zero, colon), "side A's clock did not run out")
    log("side A ran out after %.2f s" % (time.monotonic() - start))
    return img


def scenario_options_sound(session):
    """The Options dialog's "Disable Game Over sound": checked during a game, that game still sounds its end
    and the next game is silent; Cancel stores nothing; the stored state is what the dialog shows."""
    p = session.start_and_wait_board()
    check(session.stored("DisableGameOverSound") is None, "a fresh run already has stored options")
    set_play_time(session, p, 0, 1, via_caption_ok=False)
    new_setup_game(p)
    p.wait_shot(lambda img: session.stored("PlayTime") == 1, 5, "the play time to be stored")
    watch = ClockWatch(p)

    # Game 1 starts; the option is switched on while it runs.
    zero, colon, start = start_tap(p)
    choose(p, "Tools", "o")
    wait_dialog(p)
    # The first check box has the focus; Tab goes to the second, Space checks it, Enter confirms.
    p.keys("Tab", "space", "Return")
    wait_no_dialog(p)
    check(session.stored("DisableGameOverSound") == 1, "the option was not stored")
    check(session.stored("DisablePowerSave") == 0, "OK did not store the other option as 0")

    # The clock kept running behind the dialog.
    changes, _, _, spent = watch.watch(2.0)
    check(changes["A"] >= 1, "side A's clock stopped behind the dialog")

    # Cancel after changing both boxes stores nothing.
    choose(p, "Tools", "o")
    wait_dialog(p)
    p.keys("space", "Tab", "space", "Escape")
    wait_no_dialog(p)
    check(session.stored("DisableGameOverSound") == 1 and session.stored("DisablePowerSave") == 0,
          "Cancel changed the stored options")
    # Reopened, the dialog shows the stored state: OK without a change keeps it.
    choose(p, "Tools", "o")
    wait_dialog(p)
    p.keys("Return")
    wait_no_dialog(p)
    check(session.stored("DisableGameOverSound") == 1 and session.stored("DisablePowerSave") == 0,
          "the dialog did not show the stored options")

    # Game 1 ends with its sound: the option counts from the next game on.
    before = session.sounds.names(session.audio).count("gameover")
    _, _, img, _ = watch.watch(80.0, stop=lambda img: time.monotonic() - start > 50 and _all_zero(p, img, zero, colon))
    check(_all_zero(p, img, zero, colon), "game 1 did not end")
    session.keep(img, "game1-over")
    wait_for(lambda: session.sounds.names(session.audio).count("gameover") == before + 1, 20,
             "game 1's game-over sound")

    # Game 2 is silent at its end.
    new_setup_game(p)
    p.wait_shot(lambda img: not _all_zero(p, img, zero, colon), 5, "the new game's board")
    img = run_down_side_a(session, p, watch)
    session.keep(img, "game2-over")
    time.sleep(3.0)  # the game-over sound would have started within a tick and last 2.5 s
    names = session.sounds.names(session.audio)
    check(names.count("gameover") == before + 1, "game 2 played the game-over sound: %r" % names)
    p.check_alive()


def scenario_record_interrupted(session):
    """A game's record when the program is killed with SIGKILL mid-game: every press made is in the hidden
    journal; the next start finishes it under the game's start time, marked interrupted, and says so."""
    games = os.path.join(session.desktop.env["XDG_DATA_HOME"], "pendrall", "games")
    p = session.start_and_wait_board()
    _record_game(session, p)
    p.process.send_signal(signal.SIGKILL)
    p.wait_exit(5)
    left = sorted(os.listdir(games))
    log("after SIGKILL:", left)
    check(not [n for n in left if n.endswith(".csv")], "a killed run finished a record: %r" % left)
    check(any(n.startswith(".") and n.endswith(".writing") for n in left), "no journal of the game: %r" % left)

    again = session.start_and_wait_board("pendrall-2")
    records = wait_for(lambda: sorted(n for n in os.listdir(games) if n.endswith(".csv")) or None, 10,
                       "the next start to finish the record")
    check(len(records) == 1 and re.match(r"\d{4}-\d{2}-\d{2}_\d{6}\.csv$", records[0]),
          "expected one record named by its start time, found %r" % records)
    check(not [n for n in os.listdir(games) if n.startswith(".")], "hidden files left: %r" % os.listdir(games))
    with open(os.path.join(games, records[0]), encoding="utf-8") as f:
        lines = f.read().split("\n")
    log("record:", lines)
    header = read_header_file(os.path.join(games, records[0]))
    check(lines[0] == "move,side,colour,used_ms,left_ms,clock,note" and '[Termination "emergency"]' in header,
          "the record is not marked interrupted: %r %r" % (lines[:3], header))
    stamp = [t for t in header if t.startswith("[Date ")] + [t for t in header if t.startswith("[Time ")]
    check(len(stamp) == 2 and (stamp[0][7:17].replace(".", "-") + "_" + stamp[1][7:15].replace(":", ""))
          == records[0][:-4], "the record's name %r is not its start time %r" % (records[0], stamp))
    body = lines[1:]
    check(body[-1] == "", "the record does not end with a line break")
    rows = [row.split(",") for row in body[:-1]]
    check([r[:2] + [r[6]] for r in rows] == [["0", "B", "start"], ["1", "A", ""], ["1", "B", "undone"],
                                              ["1", "B", ""]], "the presses in the record are %r" % rows)
    check("kept the game record" in again.stderr(), "the next start did not say it kept the record: %r"
          % again.stderr())
    again.process.send_signal(signal.SIGTERM)
    check(again.wait_exit(5) == 0, "the next start did not end with exit code 0")
    check(sorted(n for n in os.listdir(games) if n.endswith(".csv")) == records,
          "a run without a game added a record: %r" % os.listdir(games))


def scenario_time_control_digits(session):
    """The Time control dialog's fields take the digits their ranges need, typed through the desktop's keyboard:
    120 minutes for side A, a 600-s increment, a second stage after 456 moves of 150 minutes."""
    p = session.start_and_wait_board()
    choose(p, "Tools", "c")
    caption, _ = wait_dialog(p)
    left, top, right, bottom = caption
    # Dialog units are 1.5 pixels at 96 dpi; the client area starts below the caption inside a 3-pixel frame.

    def tap_unit(x, y):
        p.tap(left + 3 + int(x * 1.5), bottom + int(y * 1.5))

    def retype(text):
        p.keys("End", "BackSpace", "BackSpace", "BackSpace", "BackSpace")
        p.type(text)
    # The minutes of side A have the focus first; its hours go to 0.
    retype("120")
    tap_unit(42, 46)
    retype("0")
    for (x, y), text in (((82, 74), "600"), ((58, 88), "456"), ((107, 88), "150")):
        tap_unit(x, y)
        retype(text)
    session.keep(p.shot(), "time-control-digits")
    tap_caption_ok(p, caption)
    wait_no_dialog(p)
    for name, value in (("PlayTime", 120), ("IncrementSeconds", 600), ("Stage2Moves", 456),
                        ("Stage2Minutes", 150)):
        check(session.stored(name) == value, "%s was stored as %r, not %r" % (name, session.stored(name), value))
    p.check_alive()


def scenario_games_export(session):
    """A game played, then Tools > Games...: Export PGN merges the clock's times into the player's game, which
    chess.js (checking every move) reads back with a clock comment after each move."""
    modules = os.path.join(os.path.dirname(os.path.abspath(session.args.binary)), "npm", "node_modules")
    if not shutil.which("node") or not os.path.isdir(os.path.join(modules, "chess.js")):
        raise Skipped("node or chess.js is not installed (./dev.sh test installs them)")
    data = session.desktop.env["XDG_DATA_HOME"]
    games = os.path.join(data, "pendrall", "games")
    mine = os.path.join(data, "mine.pgn")
    with open(mine, "w") as f:
        f.write('[Event "Club"]\n\n1. e4 {my move} e5 *\n')
    p = session.start_and_wait_board()
    _record_game(session, p)
    # A new game finishes the played one's record.
    choose(p, "NewGame", "5")
    records = wait_for(lambda: sorted(n for n in os.listdir(games) if n.endswith(".csv")) or None, 10,
                       "the game's record")
    out = os.path.join(games, records[0][:-4] + "-with-clock.pgn")
    started = time.monotonic()
    choose(p, "Tools", "g")
    caption, img = wait_dialog(p)
    log("the games window opened in %.2f s" % (time.monotonic() - started))
    session.keep(img, "games-window")
    left, top, right, bottom = caption
    # "Export PGN..." at dialog units (35, 122); 1.5 pixels a unit at 96 dpi, below the caption in a 3-pixel frame.
    p.tap(left + 3 + int(35 * 1.5), bottom + int(122 * 1.5))
    p.wait_shot(lambda img: find_caption(img, p.px(TASKBAR_HEIGHT)) not in (None, caption), 5,
                "the Export PGN dialog")
    # The player's game goes into the first field, which has the focus; the second names a new file already.
    p.type(mine)
    p.keys("Return")
    wait_for(lambda: os.path.exists(out) or None, 10, "the exported game %s" % out)
    p.keys("Return")  # the message that says where it went
    with open(out) as f:
        merged = f.read()
    log("exported:", merged)
    read = subprocess.run(["node", os.path.join(session.args.source, "tests", "pgn", "read_back.js"), out],
                          capture_output=True, text=True, timeout=60, env=dict(os.environ, NODE_PATH=modules))
    back = json.loads(read.stdout)
    check("error" not in back, "chess.js refused the export: %r" % back)
    comments = back["comments"]
    check(len(comments) == 2 and all(re.match(r"\[%clk 0:0[45]:\d\d\] \[%emt 0:00:0\d\]", c) for c in comments)
          and comments[0].endswith(" my move"), "the clock comments read back are %r" % comments)
    check(back["headers"].get("TimeControl") == "300", "the TimeControl tag is %r" % back["headers"])
    p.keys("Escape")
def _type_control(session, p, text):
    """Types `text` into the Time control dialog's line of text and confirms it; checks that it was stored."""
    choose(p, "Tools", "c")
    caption, _ = wait_dialog(p)
    left, top, right, bottom = caption
    # The line of text is the template's last row (36, 121, 98 x 12); units are 1.5 pixels at 96 dpi.
    p.tap(left + 3 + int(80 * 1.5), bottom + int(127 * 1.5))
    p.keys("End", *["BackSpace"] * 12)
    p.type(text)
    session.keep(p.shot(), "control-" + text.replace("/", "_").replace(":", "-"))
    tap_caption_ok(p, caption)
    wait_no_dialog(p)
    with open(session.settings_path(), encoding="utf-8", errors="replace") as f:
        stored = re.search(r'"Control"="([^"]*)"', f.read())
    check(stored and stored.group(1) == text, "the control was stored as %r, not %r"
          % (stored and stored.group(1), text))


def _play_to_flag(session, p, games, presses, limit):
    """Starts the stored control, makes `presses` quick presses and lets the running side's time run out;
    returns the new record's lines once the flag has ended the game and the record is written."""
    before = set(n for n in os.listdir(games) if n.endswith(".csv")) if os.path.isdir(games) else set()
    new_setup_game(p)
    time.sleep(0.5)
    b = p.half("B")
    p.tap(p.width // 2, (b[1] + b[3]) // 2)
    p.wait_shot(lambda img: len(p.time_glyphs(img, "A")) == 7 and not p.time_glyphs(img, "B"), 3,
                "side A's clock to run")
    side = "B"
    for _ in range(presses):
        hand_over(p, side)
        side = "A" if side == "B" else "B"

    def finished():
        return [n for n in os.listdir(games) if n.endswith(".csv") and n not in before]
    wait_for(lambda: finished(), limit, "the flag to end the game and its record to be written")
    record = os.path.join(games, finished()[0])
    with open(record, encoding="utf-8") as f:
        lines = f.read().split("\n")
    # The header file beside it is written just after the record takes its name.
    wait_for(lambda: '[Termination "time forfeit"]' in read_header_file(record) or None, 5,
             "the record's header file")
    header = read_header_file(record)
    log("record:", lines, header)
    return lines, header


def scenario_control_line_games(session):
    """Two controls typed into the Time control dialog's line of text and played to their flags: three stages
    (2 moves in 6 s, 1 move in 4 s, then 3 s) and byo-yomi (3 s, then 2 periods of 2 s); each record names its
    control and the side whose time ran out, the flag's press last."""
    games = os.path.join(session.desktop.env["XDG_DATA_HOME"], "pendrall", "games")
    p = session.start_and_wait_board()

    _type_control(session, p, "2/6:1/4:3")
    lines, header = _play_to_flag(session, p, games, 6, 40)
    check('[TimeControl "2/6:1/4:3"]' in header, "the record does not name the three stages: %r" % header)
    # Side A moves first, as White: its flag is Black's win.
    check('[Result "0-1"]' in header, "the three-stage game's result is %r" % header)
    body = lines[1:-1]
    rows = [r.split(",") for r in body]
    check(rows[-1][1] == "A" and rows[-1][6] == "flag" and rows[-1][0] == "4",
          "the flag is not side A's at its fourth move: %r" % rows[-1])
    # Side A had 6 + 4 + 3 s; all of it was used when its flag fell.
    used_a = sum(int(r[3]) / 1000 for r in rows if r[1] == "A" and r[3])
    check(12.9 <= used_a <= 13.1, "side A used %.3f s of its 13 s" % used_a)

    _type_control(session, p, "3:b2x2")
    lines, header = _play_to_flag(session, p, games, 2, 30)
    check('[TimeControl "3:b2x2"]' in header, "the record does not name the byo-yomi control: %r" % header)
    check('[Result "0-1"]' in header, "the byo-yomi game's result is %r" % header)
    rows = [r.split(",") for r in lines[1:-1]]
    check(rows[-1][1] == "A" and rows[-1][6] == "flag", "the byo-yomi game did not end with side A's flag")
    # Its last turn ran out the main time left and both periods: at least 4 s.
    check(int(rows[-1][3]) >= 4000, "side A's last turn lasted %r ms" % rows[-1][3])
    p.check_alive()


def scenario_presets_saved(session):
    """A control typed into the Time control dialog is saved as a preset by name through "Save as preset...",
    and picked from NewGame > More presets: the game it starts is recorded with that control."""
    games = os.path.join(session.desktop.env["XDG_DATA_HOME"], "pendrall", "games")
    p = session.start_and_wait_board()
    choose(p, "Tools", "c")
    caption, _ = wait_dialog(p)
    left, top, right, bottom = caption
    # The line of text (36, 116, 98 x 12) and "Save as preset..." below it, beside "Advanced..." (60, 130,
    # 74 x 12); units are 1.5 pixels at 96 dpi, the client area below the caption inside a 3-pixel frame.
    p.tap(left + 3 + int(80 * 1.5), bottom + int(122 * 1.5))
    p.keys("End", *["BackSpace"] * 12)
    p.type("7+2")
    p.tap(left + 3 + int(97 * 1.5), bottom + int(136 * 1.5))
    p.wait_shot(lambda img: find_caption(img, p.px(TASKBAR_HEIGHT)) not in (None, caption), 5,
                "the Save as preset dialog")
    # The name field has the focus.
    p.type("Club & co")
    session.keep(p.shot(), "save-as-preset")
    p.keys("Return")
    p.wait_shot(lambda img: find_caption(img, p.px(TASKBAR_HEIGHT)) == caption, 5,
                "the Time control dialog again")
    p.keys("Escape")  # the preset is kept; the dialog's own control is not stored
    wait_no_dialog(p)
    with open(session.settings_path(), encoding="utf-8", errors="replace") as f:
        settings = f.read()
    log("settings:", settings)
    check(re.search(r'\[HKEY_CURRENT_USER\\Software\\Orvane\\Pendrall\\Presets\]\n"Club & co"="420\+2"', settings),
          "the preset was not stored as \"Club & co\"=\"420+2\"")
    check('"Control"=' not in settings, "Cancel stored the dialog's control")

    # NewGame, "More presets" by its letter (its first item lit), down past the eight common controls.
    choose(p, "NewGame", "s")
    p.keys(*["Down"] * 8)
    session.keep(p.shot(), "more-presets")
    p.keys("Return")
    b = p.half("B")
    p.tap(p.width // 2, (b[1] + b[3]) // 2)
    p.wait_shot(lambda img: len(p.time_glyphs(img, "A")) == 7 and not p.time_glyphs(img, "B"), 5,
                "side A's clock to run")
    # A new game ends this one and writes its record.
    choose(p, "NewGame", "5")
    record = wait_for(lambda: [os.path.join(games, n) for n in os.listdir(games) if n.endswith(".csv")]
                      if os.path.isdir(games) else None, 10, "the game's record")[0]
    wait_for(lambda: any(line.startswith("[TimeControl") for line in read_header_file(record)) or None, 5,
             "the record's header file")
    header = read_header_file(record)
    log("header:", header)
    check('[TimeControl "420+2"]' in header, "the preset's game was not 420+2: %r" % header)
    check('[IncrementTiming "before each move"]' in header, "the preset's increment is not added from move 1")
    p.check_alive()
