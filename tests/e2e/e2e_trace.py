# SPDX-License-Identifier: MIT
"""The program's Wayland protocol trace (WAYLAND_DEBUG=client on its stderr), read for what it said to the
compositor: the configures and the sizes it answered them with, its idle inhibitors, its keyboard focus, where
the pointer is over its window."""

import re


class Trace:
    """The program's protocol trace (libwayland's WAYLAND_DEBUG=client lines on its stderr), read in order."""

    LINE = re.compile(r"^\[\s*\d+\.\d+\]\s+(->\s+)?(\S+?)@(\d+)\.(\w+)\((.*)\)\s*$")

    def __init__(self, text):
        self.text = text
        self.lines = text.splitlines()
        self.calls = []
        for line in self.lines:
            m = self.LINE.match(line)
            if m:
                self.calls.append((bool(m.group(1)), m.group(2), m.group(3), m.group(4), m.group(5)))

    def others(self):
        """stderr's lines that are not the trace: what the program itself said."""
        return [l for l in self.lines if l.strip() and not re.match(r"^\[\s*\d+\.\d+\]", l)]

    def window_surface(self):
        """The wl_surface of the program's toplevel (the last one made), its xdg_surface and xdg_toplevel."""
        found = None
        for out, iface, obj, req, args in self.calls:
            if out and iface == "xdg_wm_base" and req == "get_xdg_surface":
                m = re.match(r"new id xdg_surface@(\d+), wl_surface@(\d+)", args)
                if m:
                    found = [m.group(2), m.group(1), None]
            if out and found and iface == "xdg_surface" and obj == found[1] and req == "get_toplevel":
                found[2] = re.search(r"@(\d+)", args).group(1)
        return tuple(found) if found and found[2] else None

    def configures_answered(self):
        """Each configure of the toplevel with a size, and the window geometry the program committed after
        acknowledging it: [(configured w, h, committed w, h or None)]. The geometry is the one the program set
        (set_window_geometry), or else its buffer's size over its buffer scale."""
        ids = self.window_surface()
        self.committed = None
        if not ids:
            return []
        surface, xdg, toplevel = ids
        buffers, geometry, attached, buffer_scale = {}, None, None, 1
        pending_size, by_serial, waiting, results = None, {}, [], []
        for out, iface, obj, req, args in self.calls:
            if iface == "wl_shm_pool" and req == "create_buffer":
                m = re.match(r"new id wl_buffer@(\d+), \d+, (\d+), (\d+)", args)
                if m:
                    buffers[m.group(1)] = (int(m.group(2)), int(m.group(3)))
            elif iface == "xdg_toplevel" and obj == toplevel and req == "configure" and not out:
                w, h = [int(v) for v in args.split(",")[:2]]
                pending_size = (w, h)
            elif iface == "xdg_surface" and obj == xdg and req == "configure" and not out:
                if pending_size and pending_size != (0, 0):
                    by_serial[args.strip()] = pending_size
                pending_size = None
            elif iface == "xdg_surface" and obj == xdg and req == "ack_configure" and out:
                if args.strip() in by_serial:
                    waiting.append(by_serial.pop(args.strip()))
            elif iface == "xdg_surface" and obj == xdg and req == "set_window_geometry" and out:
                geometry = tuple(int(v) for v in args.split(",")[2:4])
            elif iface == "wl_surface" and obj == surface and out and req == "attach":
                m = re.match(r"wl_buffer@(\d+)", args)
                attached = buffers.get(m.group(1)) if m else None
            elif iface == "wl_surface" and obj == surface and out and req == "set_buffer_scale":
                buffer_scale = int(args)
            elif iface == "wl_surface" and obj == surface and out and req == "commit":
                size = geometry or (attached and (attached[0] // buffer_scale, attached[1] // buffer_scale))
                if size:
                    self.committed = size
                for configured in waiting:
                    results.append(configured + (size,))
                waiting = []
        for configured in waiting + list(by_serial.values()):
            results.append(configured + (None,))
        return results

    def first_frame(self):
        """The first buffer committed on the window surface: ((width, height) in buffer pixels, the viewport's
        destination set before it or None), or None before one."""
        ids = self.window_surface()
        if not ids:
            return None
        viewports, buffers, destination, attached = {}, {}, None, None
        for out, iface, obj, req, args in self.calls:
            if not out:
                continue
            if iface == "wp_viewporter" and req == "get_viewport":
                m = re.match(r"new id wp_viewport@(\d+), wl_surface@(\d+)", args)
                if m:
                    viewports[m.group(1)] = m.group(2)
            elif iface == "wp_viewport" and req == "set_destination" and viewports.get(obj) == ids[0]:
                destination = tuple(int(v) for v in args.split(","))
            elif iface == "wl_shm_pool" and req == "create_buffer":
                m = re.match(r"new id wl_buffer@(\d+), \d+, (\d+), (\d+)", args)
                if m:
                    buffers[m.group(1)] = (int(m.group(2)), int(m.group(3)))
            elif iface == "wl_surface" and obj == ids[0] and req == "attach":
                m = re.match(r"wl_buffer@(\d+)", args)
                attached = buffers.get(m.group(1)) if m else None
            elif iface == "wl_surface" and obj == ids[0] and req == "commit" and attached:
                return attached, destination
        return None

    def window_size(self):
        """The window's size as last committed (its geometry), or None before its first buffer."""
        self.configures_answered()
        return self.committed

    def inhibitors(self):
        """The idle inhibitors made, in order, each with whether it was destroyed again."""
        made = []
        for out, iface, obj, req, args in self.calls:
            if out and req == "create_inhibitor":
                m = re.search(r"new id zwp_idle_inhibitor_v1@(\d+)", args)
                if m:
                    made.append([m.group(1), False])
            elif out and iface == "zwp_idle_inhibitor_v1" and req == "destroy":
                for entry in made:
                    if entry[0] == obj and not entry[1]:
                        entry[1] = True
        return made

    def activations(self):
        """The tokens the program activated its window surface with, in order."""
        ids = self.window_surface()
        out = []
        for sent, iface, _, req, args in self.calls:
            m = re.match(r'"(.*)", wl_surface@(\d+)$', args) if sent and iface == "xdg_activation_v1" else None
            if req == "activate" and m and ids and m.group(2) == ids[0]:
                out.append(m.group(1))
        return out

    def keyboard_focus(self):
        """The window surface's keyboard enters and leaves, in order: a list of "enter" and "leave"."""
        ids = self.window_surface()
        out = []
        for _, iface, obj, req, args in self.calls:
            if iface == "wl_keyboard" and req == "enter" and ids and "wl_surface@%s," % ids[0] in args:
                out.append("enter")
            elif iface == "wl_keyboard" and req == "leave" and ids and "wl_surface@%s" % ids[0] in args:
                out.append("leave")
        return out

    def pointer_at(self, since=0):
        """Where the pointer last was over one of the program's surfaces, in the window surface's coordinates
        (a sub-surface's place added), after the `since`-th call of the trace, or None."""
        ids = self.window_surface()
        if not ids:
            return None
        parent, offset = {}, {}
        current, last = None, None
        for index, (out, iface, obj, req, args) in enumerate(self.calls):
            if out and iface == "wl_subcompositor" and req == "get_subsurface":
                m = re.match(r"new id wl_subsurface@(\d+), wl_surface@(\d+), wl_surface@(\d+)", args)
                if m:
                    parent[m.group(2)] = (m.group(3), m.group(1))
            elif out and iface == "wl_subsurface" and req == "set_position":
                offset[obj] = tuple(int(v) for v in args.split(","))
            elif not out and iface == "wl_pointer" and req == "enter":
                m = re.match(r"\d+, wl_surface@(\d+), ([-\d.]+), ([-\d.]+)", args)
                if m:
                    current = m.group(1)
                    last = (current, float(m.group(2)), float(m.group(3))) if index >= since else None
            elif not out and iface == "wl_pointer" and req == "leave":
                current = None
                last = None
            elif not out and iface == "wl_pointer" and req == "motion" and current:
                m = re.match(r"\d+, ([-\d.]+), ([-\d.]+)", args)
                if m and index >= since:
                    last = (current, float(m.group(1)), float(m.group(2)))
        if not last:
            return None
        surface, x, y = last
        seen = set()
        while surface != ids[0]:
            if surface not in parent or surface in seen:
                return None
            seen.add(surface)
            up, sub = parent[surface]
            dx, dy = offset.get(sub, (0, 0))
            x, y, surface = x + dx, y + dy, up
        return x, y
