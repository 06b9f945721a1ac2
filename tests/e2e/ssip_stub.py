#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""A stand-in speech service: listens on a Unix socket, answers the SSIP commands a client sends as the
service does, and appends each text it is asked to say (and each SET it gets) to a log, one JSON line each.
With --silent it accepts the connection and never answers (a service that hangs)."""

import argparse
import json
import os
import selectors
import socket
import time

ANSWERS = {
    "SET": "208 OK CLIENT NAME SET",
    "CANCEL": "210 OK CANCELED",
    "STOP": "210 OK STOPPED",
    "QUIT": "231 HAPPY HACKING",
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--socket", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--silent", action="store_true")
    parser.add_argument("--seconds", type=float, default=600)
    args = parser.parse_args()
    try:
        os.unlink(args.socket)
    except FileNotFoundError:
        pass
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    server.bind(args.socket)
    server.listen(4)
    server.setblocking(False)
    sel = selectors.DefaultSelector()
    sel.register(server, selectors.EVENT_READ)
    clients = {}
    message = 0
    end = time.monotonic() + args.seconds

    def record(entry):
        entry["at"] = time.monotonic()
        with open(args.log, "a") as f:
            f.write(json.dumps(entry) + "\n")

    while time.monotonic() < end:
        for key, _ in sel.select(timeout=0.5):
            if key.fileobj is server:
                conn, _ = server.accept()
                conn.setblocking(False)
                clients[conn] = {"buffer": b"", "text": None}
                sel.register(conn, selectors.EVENT_READ)
                record({"event": "connect"})
                continue
            conn = key.fileobj
            try:
                data = conn.recv(4096)
            except OSError:
                data = b""
            if not data:
                sel.unregister(conn)
                conn.close()
                clients.pop(conn, None)
                record({"event": "disconnect"})
                continue
            state = clients[conn]
            state["buffer"] += data
            while b"\r\n" in state["buffer"]:
                line, state["buffer"] = state["buffer"].split(b"\r\n", 1)
                line = line.decode("utf-8", "replace")
                if args.silent:
                    record({"event": "ignored", "line": line})
                    continue
                if state["text"] is not None:
                    if line == ".":
                        message += 1
                        record({"event": "speak", "text": "\n".join(state["text"])})
                        state["text"] = None
                        conn.sendall(b"225-%d\r\n225 OK MESSAGE QUEUED\r\n" % message)
                    else:
                        state["text"].append(line[1:] if line.startswith("..") else line)
                    continue
                word = line.split(" ", 1)[0].upper()
                if word == "SPEAK":
                    state["text"] = []
                    conn.sendall(b"230 OK RECEIVING DATA\r\n")
                    continue
                record({"event": "command", "line": line})
                conn.sendall((ANSWERS.get(word, "300 ERR UNKNOWN COMMAND") + "\r\n").encode())


if __name__ == "__main__":
    main()
