#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""End-to-end scenarios of the real Pendrall executable, played the way a person plays it.

Each scenario starts an Xvfb of its own (a free display from -displayfd), private HOME and XDG folders, and
the program with SDL's disk audio driver writing into a FIFO that a reader thread drains, so every sound the
program plays is captured in order. Input goes through xdotool; what the program shows is read back from
screenshots of the root window taken with ImageMagick's import; what it keeps is read from its settings file.

Waits are on conditions with time-outs (a window mapped, a pixel changed, a file written). Fixed real-time
spans appear only where real seconds are what the clock shows.

usage: pendrall_e2e.py [--wayland] [--pointer PATH] --binary PATH --source DIR --work DIR SCENARIO

With --wayland the program runs as a Wayland client of weston (X11 backend, pixman rendering) on the
scenario's Xvfb; its window is found on the screen by its pictures and input goes through weston. The
compositor_* scenarios start a compositor of their own (sway, phoc, mutter, kwin, weston with libdecor's
plugin), with input through the helper --pointer names.
Exit status 0 on success, 1 on a failed check, 77 when a tool the scenarios need is missing.

The scenarios live in scenarios_*.py by what they try (games, the desktop, files, the session around the
program, its languages); what they share in e2e_*.py (checks and pictures, sounds, desktops and the program, what a player
does, the program's states).
"""

import argparse
import os
import shutil
import subprocess
import sys

from e2e_checks import CheckFailed, Skipped, SKIP, TOOLS, log
from e2e_desktop import Session, Weston
from scenarios_compositors import *  # noqa: F401,F403
from scenarios_desktop import *  # noqa: F401,F403
from scenarios_files import *  # noqa: F401,F403
from scenarios_game import *  # noqa: F401,F403
from scenarios_quiet import *  # noqa: F401,F403
from scenarios_languages import *  # noqa: F401,F403
from scenarios_session import *  # noqa: F401,F403
from scenarios_sound_server import *  # noqa: F401,F403
from scenarios_access import *  # noqa: F401,F403
from scenarios_table import *  # noqa: F401,F403


SCENARIOS = {
    "window_sizes": scenario_window_sizes,
    "quiet_pointer": scenario_quiet_pointer,
    "whole_game": scenario_whole_game,
    "options_sound": scenario_options_sound,
    "second_instance": scenario_second_instance,
    "exit_alt_f4": scenario_exit_alt_f4,
    "exit_menu": scenario_exit_menu,
    "corrupt_settings": scenario_corrupt_settings,
    "hostile_files": scenario_hostile_files,
    "layouts": scenario_layouts,
    "russian_layout": scenario_russian_layout,
    "crisp_default": scenario_crisp_default,
    "increment_game": scenario_increment_game,
    "game_record": scenario_game_record,
    "record_interrupted": scenario_record_interrupted,
    "signals": scenario_signals,
    "idle_inhibit": scenario_idle_inhibit,
    "identity": scenario_identity,
    "idle_protocol": scenario_idle_protocol,
    "shared_buffers": scenario_shared_buffers,
    "x_connection_lost": scenario_x_connection_lost,
    "private_window_memory": scenario_private_window_memory,
    "held_settings_lock": scenario_held_settings_lock,
    "time_control_digits": scenario_time_control_digits,
    "games_export": scenario_games_export,
    "control_line_games": scenario_control_line_games,
    "presets_saved": scenario_presets_saved,
    "sound_server": scenario_sound_server,
    "sound_server_restart": scenario_sound_server_restart,
    "languages": scenario_languages,
    "language_c": scenario_language_c,
    "contrast_screens": scenario_contrast_screens,
    "speaking_clock": scenario_speaking_clock,
    "table_sizes": scenario_table_sizes,
    "wm_full_screen": scenario_wm_full_screen,
    "no_sound_device": scenario_no_sound_device,
    "compose_edit_field": scenario_compose_edit_field,
    "compositor_sway": scenario_compositor_sway,
    "compositor_phoc": scenario_compositor_phoc,
    "compositor_mutter": scenario_compositor_mutter,
    "compositor_kwin": scenario_compositor_kwin,
    "compositor_kwin_fractional": scenario_compositor_kwin_fractional,
    "compositor_weston": scenario_compositor_weston,
    "compositor_first_frame": scenario_compositor_first_frame,
    "screen_reader": scenario_screen_reader,
    "screen_reader_menus": scenario_screen_reader_menus,
    "portal_look": scenario_portal_look,
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--wayland", action="store_true",
                        help="run the program as a Wayland client of weston on the scenario's Xvfb")
    parser.add_argument("--without-shared-memory", action="store_true",
                        help="the scenario's Xvfb without its shared-memory extension")
    parser.add_argument("--separate-ipc", action="store_true",
                        help="the scenario's Xvfb in an IPC namespace of its own, where the program's memory is not")
    parser.add_argument("--sdl-window", action="store_true",
                        help="with --wayland: the program in SDL's own Wayland window, its fall-back")
    parser.add_argument("--pointer", help="the input helper for Wayland compositors (e2e_pointer)")
    parser.add_argument("scenario", choices=sorted(SCENARIOS))
    args = parser.parse_args()
    missing = [t for t in TOOLS if not shutil.which(t)]
    if missing:
        print("skipped: missing " + ", ".join(missing))
        return SKIP
    if args.separate_ipc and subprocess.run(["unshare", "--ipc", "true"], capture_output=True).returncode != 0:
        print("skipped: unshare --ipc cannot run here (it needs root or user namespaces)")
        return SKIP
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    # The magnified 480 x 640 screen needs a taller desktop.
    tall = ("exit_menu", "crisp_default", "window_sizes", "private_window_memory")
    if args.scenario in tall:
        session = Session(args, 1100, 1400)
    elif args.scenario == "table_sizes":
        session = Session(args, 1920, 1080)  # a desktop's full HD screen, for full screen on it
    else:
        session = Session(args)
    try:
        if args.wayland:
            session.compositor = Weston(session.desktop)
            if args.sdl_window:
                session.compositor.program_env["PENDRALL_SDL_WINDOW"] = "1"
        SCENARIOS[args.scenario](session)
    except Skipped as reason:
        print("skipped: %s" % reason)
        return SKIP
    except CheckFailed as failure:
        for prog in session.programs:
            if prog.window:
                try:
                    session.keep(prog.shot(), "failure")
                except Exception:
                    pass
        print("FAILED: %s\n(screenshots and logs in %s)" % (failure, args.work), flush=True)
        print("sounds heard: %r" % session.sounds.names(session.audio))
        session.audio.save(args.work)
        for prog in session.programs:
            err = prog.stderr()
            if err:
                print("%s stderr:\n%s" % (prog.name, err))
        return 1
    finally:
        session.close()
    log("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
