#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""What a screen reader sees of a program on the accessibility bus, read with pyatspi as a screen reader reads
it, in a process of its own so that nothing is cached between two looks.

usage: atspi_probe.py tree NAME          prints the tree of the application NAME as JSON (null when it is not there)
       atspi_probe.py listen             prints a JSON line per name, text, focus, selection and showing event
                                         until it is ended
       atspi_probe.py act NAME STEP...   does the first action of the object reached from the application NAME
                                         by the steps "role/name", one per level; prints true or false
"""
import json
import sys

import pyatspi


def node(acc, depth=0):
    states = acc.getState()
    out = {
        "role": acc.getRoleName(),
        "name": acc.name,
        "states": sorted(pyatspi.stateToString(s) for s in states.getStates()),
        "children": [],
    }
    try:
        text = acc.queryText()
        out["text"] = text.getText(0, -1)
    except NotImplementedError:
        pass
    try:
        component = acc.queryComponent()
        out["extents"] = list(component.getExtents(pyatspi.DESKTOP_COORDS))
        out["window_extents"] = list(component.getExtents(pyatspi.WINDOW_COORDS))
    except NotImplementedError:
        pass
    try:
        out["value"] = acc.queryValue().currentValue
    except NotImplementedError:
        pass
    try:
        action = acc.queryAction()
        out["actions"] = [action.getName(i) for i in range(action.nActions)]
    except NotImplementedError:
        pass
    # Deep enough for the items of a popup opened from a menu's item, and of one opened from those.
    if depth < 6:
        out["children"] = [node(acc.getChildAtIndex(i), depth + 1) for i in range(acc.childCount)]
    return out


def tree(name):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == name:
            return node(app)
    return None


def act(name, steps):
    here = next((a for a in pyatspi.Registry.getDesktop(0) if a is not None and a.name == name), None)
    for step in steps:
        role, _, wanted = step.partition("/")
        here = next((c for c in (here or []) if c is not None and c.getRoleName() == role and c.name == wanted),
                    None)
    if here is None:
        return False
    return bool(here.queryAction().doAction(0))


def listen():
    def event(e):
        try:
            print(json.dumps({"type": e.type, "source": e.source.name, "role": e.source.getRoleName(),
                              "detail1": e.detail1, "data": str(e.any_data)}), flush=True)
        except Exception as error:  # an object gone meanwhile
            print(json.dumps({"type": e.type, "error": str(error)}), flush=True)

    pyatspi.Registry.registerEventListener(
        event, "object:property-change:accessible-name", "object:state-changed:focused", "object:text-changed",
        "object:state-changed:selected", "object:state-changed:showing", "object:state-changed:checked",
        "object:selection-changed")
    print(json.dumps({"type": "listening"}), flush=True)
    pyatspi.Registry.start()


if __name__ == "__main__":
    if sys.argv[1] == "tree":
        print(json.dumps(tree(sys.argv[2])))
    elif sys.argv[1] == "act":
        print(json.dumps(act(sys.argv[2], sys.argv[3:])))
    else:
        listen()
