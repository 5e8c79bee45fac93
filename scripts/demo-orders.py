#!/usr/bin/env python3
"""Hands two released work orders to a machine (or the simulator) so the demo has work to show.

Usage: demo-orders.py [host] [port]. Nothing is added while the machine still has orders to work on.
"""
import json
import socket
import sys
import time

host = sys.argv[1] if len(sys.argv) > 1 else "127.0.0.1"
port = int(sys.argv[2]) if len(sys.argv) > 2 else 8000

STAMP = time.strftime("%y%m%d-%H%M")
ORDERS = [
    (f"WO-{STAMP}-1", "JOB-77", "ACME", "BRK-12", "AL6061", "Deburr all edges.",
     [("bracket.nc", 1, 6), ("cover.nc", 1, 2)]),
    (f"WO-{STAMP}-2", "JOB-78", "NORDTEC", "FLG-40", "S235", "First piece to quality control.",
     [("flange.nc", 2, 4)]),
]
RELEASED = 2


def connect():
    deadline = time.monotonic() + 15
    while True:
        try:
            return socket.create_connection((host, port), timeout=5)
        except OSError:
            if time.monotonic() > deadline:
                raise
            time.sleep(0.2)


def main():
    conn = connect()
    lines = conn.makefile("rb")

    def ask(request):
        conn.sendall(json.dumps(request, separators=(",", ":")).encode("ascii") + b"\r\n")
        return json.loads(lines.readline().decode("utf-8"))

    current = ask({"get": "work.order.code.list", "mode": 1}).get("res")
    if isinstance(current, list) and current:
        print(f"demo-orders: the machine already holds {len(current)} current order(s)")
        return

    for code, job, customer, item, material, notes, files in ORDERS:
        slots = [{"file.name": name, "pieces.per.file": per, "requested.pieces": requested}
                 for name, per, requested in files]
        slots += [{"file.name": "", "pieces.per.file": 1, "requested.pieces": 1}] * (8 - len(slots))
        data = {"job.order.code": job, "customer.code": customer, "item.code": item,
                "material.code": material, "order.notes": notes, "files": slots}
        added = ask({"cmd": "work.order.add", "order.code": code, "data": data})
        released = ask({"set": "work.order.data", "order.code": code, "data": {"order.state": RELEASED}})
        print(f"demo-orders: {code} added={added.get('res')} released={released.get('res')}")


if __name__ == "__main__":
    main()
