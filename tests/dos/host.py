"""The host build run on a memory image, for comparison with what DOSBox showed."""
import subprocess
from dataclasses import dataclass


@dataclass
class HostScreen:
    why: str
    rows: list        # 25 rows of glyph text, trailing blanks dropped
    attributes: list  # 25 rows of 80 hex attribute pairs


def host_screens(binary, image, keys, mono=False):
    command = [binary, "--image", image, "--keys", ",".join(keys), "--screens", "--attributes"]
    if mono:
        command.append("--mono")
    done = subprocess.run(command, capture_output=True, text=True, timeout=60)
    if done.returncode != 0:
        raise RuntimeError("host run failed: %s" % done.stderr)
    lines = done.stdout.split("\n")
    screens = []
    i = 0
    while i < len(lines):
        if lines[i].startswith("--- screen "):
            why = lines[i].rsplit("(", 1)[1].rstrip(")")
            screens.append(HostScreen(why, lines[i + 1:i + 26], lines[i + 26:i + 51]))
            i += 51
        else:
            i += 1
    return screens
