#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""What a screen reader sees of a program on the accessibility bus, read with pyatspi as a screen reader reads
it, in a process of its own so that nothing is cached between two looks.

usage: atspi_probe.py tree NAME     prints the tree of the application NAME as JSON (null when it is not there)
       atspi_probe.py listen        prints a JSON line per name, text and focus event until it is ended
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
    if depth < 4:
        out["children"] = [node(acc.getChildAtIndex(i), depth + 1) for i in range(acc.childCount)]
    return out


def tree(name):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == name:
            return node(app)
    return None


def listen():
    def event(e):
        try:
            print(json.dumps({"type": e.type, "source": e.source.name, "role": e.source.getRoleName(),
                              "detail1": e.detail1, "data": str(e.any_data)}), flush=True)
        except Exception as error:  # an object gone meanwhile
            print(json.dumps({"type": e.type, "error": str(error)}), flush=True)

    pyatspi.Registry.registerEventListener(
        event, "object:property-change:accessible-name", "object:state-changed:focused", "object:text-changed")
    print(json.dumps({"type": "listening"}), flush=True)
    pyatspi.Registry.start()


if __name__ == "__main__":
    if sys.argv[1] == "tree":
        print(json.dumps(tree(sys.argv[2])))
    else:
        listen()
