#!/usr/bin/env bash
# Starts the machine simulator on 127.0.0.1:8000 with two released orders and an FTP server (pyftpdlib) on a
# free port serving the simulator's program folder, points the program's settings at that FTP server, then
# starts the program; both servers stop with it. The machine raises an alarm every 5 machine minutes.
# The orders are kept in <build>/demo-machine.json, the
# machine's program files in <build>/demo-files.
set -euo pipefail
build="${1:-build}"
bin="$build/bin"
here="$(cd "$(dirname "$0")" && pwd)"
files="$build/demo-files"
ftp_user="demo"
ftp_password="demo"

mkdir -p "$files"
if [ -z "$(ls -A "$files")" ]; then
  printf '(bracket)\nG21 G90\nG0 X0 Y0 Z5\nG1 Z-1 F200\nG1 X40 F600\nG1 Y20\nG1 X0\nG1 Y0\nG0 Z5\nM30\n' >"$files/bracket.nc"
  printf '(cover)\nG21 G90\nG0 X10 Y10 Z5\nG2 X30 Y10 I10 J0 F400\nG0 Z5\nM30\n' >"$files/cover.tap"
fi

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT

# An alarm every few machine minutes, so the alarms and reports pages have stops to show.
# KELVANE_DEMO_HISTORY=seed fills an absent history with 30 plausible days first.
if [ "${KELVANE_DEMO_HISTORY:-}" = "seed" ] && [ ! -e "$bin/history.sqlite" ]; then
  /usr/bin/python3 "$here/seed-history.py" "$bin"
fi
"$bin/kelvane-machine" --bind 127.0.0.1 --port 8000 --auto-run --alarm-every "${KELVANE_DEMO_ALARM_EVERY:-5}" --state "$build/demo-machine.json" --files "$files" &
pids+=($!)

# Debian's pyftpdlib is only importable by the system interpreter.
ftp_out="$(mktemp)"
/usr/bin/python3 "$here/../tests/transfer/ftp_server.py" --root "$files" --user "$ftp_user" \
  --password "$ftp_password" >"$ftp_out" &
pids+=($!)
ftp_port=""
for _ in $(seq 100); do
  ftp_port="$(sed -n 's/^PORT \([0-9]*\)$/\1/p' "$ftp_out")"
  [ -n "$ftp_port" ] && break
  sleep 0.1
done
rm -f "$ftp_out"
if [ -z "$ftp_port" ]; then
  echo "demo: the FTP server did not start (is python3-pyftpdlib installed?)" >&2
  exit 1
fi
echo "demo: FTP server on 127.0.0.1:$ftp_port, account $ftp_user/$ftp_password, folder $files"

# The FTP account goes into the program's settings file; everything else in it is kept.
/usr/bin/python3 - "$bin/kelvane1.xml" "$ftp_port" "$ftp_user" "$ftp_password" <<'PY'
import sys
import xml.etree.ElementTree as ET

path, port, user, password = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]


def scramble(text, key=0x9D47):
    out = []
    for byte in text.encode("utf-8"):
        c = byte ^ (key >> 8)
        key = ((c + key) * 0xB3C8 + 0xE4A3) % 65536
        out.append("%02X" % c)
    return "".join(out)


try:
    tree = ET.parse(path)
    root = tree.getroot()
    settings = root.find("settings")
    if root.tag != "kelvane_root" or settings is None or settings.get("version") != "2":
        raise ValueError("not a settings file of layout 2")
except (OSError, ET.ParseError, ValueError):
    root = ET.Element("kelvane_root")
    settings = ET.SubElement(root, "settings", version="2")
    machine = ET.SubElement(settings, "machine", name="main", control_host_ip="127.0.0.1")
    ET.SubElement(machine, "connections", api_server_listen_port="8000", api_server_security_policy="0")
    tree = ET.ElementTree(root)
connections = settings.find("machine/connections")
connections.set("ftp_server_listen_port", port)
connections.set("ftp_server_username", user)
connections.set("ftp_server_password", scramble(password))
connections.set("ftp_server_security_policy", "0")
ET.indent(tree)
tree.write(path, encoding="utf-8", xml_declaration=True)
PY

python3 "$here/demo-orders.py" 127.0.0.1 8000

# ---- MQTT publishing (optional): a local mosquitto on a free port, publishing turned on in the demo settings
# and turned off again when the demo ends (the port changes every time). Watch with the line printed below.
mqtt_broker="$(command -v mosquitto || true)"
[ -z "$mqtt_broker" ] && [ -x /usr/sbin/mosquitto ] && mqtt_broker=/usr/sbin/mosquitto
if [ -n "$mqtt_broker" ]; then
  mqtt_dir="$(mktemp -d)"
  mqtt_port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
  printf 'persistence false\nlog_dest none\nallow_anonymous true\nlistener %s 127.0.0.1\n' "$mqtt_port" \
    >"$mqtt_dir/mosquitto.conf"
  "$mqtt_broker" -c "$mqtt_dir/mosquitto.conf" &
  pids+=($!)
  mqtt_settings() {
    /usr/bin/python3 - "$bin/kelvane1.xml" "$@" <<'PY'
import sys
import xml.etree.ElementTree as ET

path, enabled = sys.argv[1], sys.argv[2]
tree = ET.parse(path)
settings = tree.getroot().find("settings")
mqtt = settings.find("mqtt")
if mqtt is None:
    mqtt = ET.SubElement(settings, "mqtt")
mqtt.set("enabled", enabled)
if len(sys.argv) > 3:
    mqtt.set("host", "127.0.0.1")
    mqtt.set("port", sys.argv[3])
ET.indent(tree)
tree.write(path, encoding="utf-8", xml_declaration=True)
PY
  }
  mqtt_settings true "$mqtt_port"
  mqtt_done() {
    mqtt_settings false || true
    rm -rf "$mqtt_dir"
  }
  mqtt_previous_trap="$(trap -p EXIT | sed -e "s/^trap -- '//" -e "s/' EXIT\$//")"
  trap "mqtt_done; ${mqtt_previous_trap:-true}" EXIT
  echo "demo: MQTT broker on 127.0.0.1:$mqtt_port; watch the machine with:"
  echo "  mosquitto_sub -h 127.0.0.1 -p $mqtt_port -v -t 'kelvane/#'"
else
  echo "demo: mosquitto is not installed, publishing stays off"
fi
# ---- end of MQTT publishing

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "demo: no display found, running under xvfb-run"
  xvfb-run -a -s "-screen 0 1600x900x24" "$bin/kelvane"
else
  "$bin/kelvane"
fi
