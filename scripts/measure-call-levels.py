#!/usr/bin/env python3
"""Terminals cut with the program's defaults, scored against known calls.

For each case a terminal is cut from the first labelled call of a class with
`stridula terminal cut` (levels "absolute" = the fixed "Minimum" 70 dB and
"Maximum" 35 dB, or "call" = from the call), the recording is scanned with
"Scan Audio Files (T)" into one table, and every hit is matched to the labels:
a hit counts when its time span overlaps a label of the class by at least half
of the shorter span, each label once. Prints precision, recall and F1.

Cases: the bundled labelled bird recording (two classes) and generated
recordings with planted calls (a rising sweep, a tone pulse train, a noisy
click) at three levels over three backgrounds (silence, noise, a chorus).

Usage: scripts/measure-call-levels.py BUILD_DIR [LEVELS...]   (e.g. build/bench call;
LEVELS: "absolute", "call", both by default; CUT_SETS="FIELD=VALUE ..." adds
header fields to every cut, e.g. CUT_SETS="BGND=0 PRCTH=0.1")
"""
import math, os, random, shutil, struct, subprocess, sys, tempfile, wave

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
stridula = os.path.join(sys.argv[1] if len(sys.argv) > 1 else "build/bench", "bin", "stridula")


def run(*args):
    return subprocess.run([stridula, *args], capture_output=True, text=True)


def write_wav(path, sps, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(sps)
        w.writeframes(b"".join(struct.pack("<h", max(-32768, min(32767, int(s)))) for s in samples))


def synth(path, shape, level_db, background, seed):
    """Ten seconds at 48 kHz; calls at planted starts; returns labels."""
    sps, n = 48000, 480000
    rnd = random.Random(seed)
    amp = 32767 * 10 ** (level_db / 20)
    x = [0.0] * n
    if background == "noise":
        x = [rnd.gauss(0, 300) for _ in range(n)]
    elif background == "chorus":  # many faint overlapping tones 1-3 kHz
        x = [rnd.gauss(0, 150) for _ in range(n)]
        for k in range(12):
            f, ph, a = rnd.uniform(1000, 3000), rnd.uniform(0, 6.3), rnd.uniform(100, 400)
            for i in range(0, n):
                x[i] += a * math.sin(2 * math.pi * f * i / sps + ph) * (0.5 + 0.5 * math.sin(i / sps * (1 + k)))
    starts = [0.8, 2.1, 3.7, 5.2, 6.6, 8.3]
    labels = []
    for s in starts:
        i0 = int(s * sps)
        if shape == "sweep":  # 60 ms, 4 -> 7 kHz
            d, lo, hi = 0.06, 4000, 7000
            for i in range(int(d * sps)):
                t = i / sps
                f = lo + (hi - lo) * t / d
                x[i0 + i] += amp * math.sin(2 * math.pi * (lo * t + (hi - lo) * t * t / (2 * d))) * math.sin(math.pi * t / d)
        elif shape == "pulses":  # four 10 ms pulses of 9 kHz, 25 ms apart
            d, lo, hi = 0.085, 8500, 9500
            for p in range(4):
                for i in range(int(0.01 * sps)):
                    t = i / sps
                    x[i0 + int(p * 0.025 * sps) + i] += amp * math.sin(2 * math.pi * 9000 * t) * math.sin(math.pi * t / 0.01)
        else:  # a 5 ms band-limited click, 12-16 kHz
            d, lo, hi = 0.005, 12000, 16000
            for i in range(int(d * sps)):
                t = i / sps
                x[i0 + i] += amp * math.sin(2 * math.pi * 14000 * t) * math.exp(-t / 0.0015)
        labels.append((s, s + d, lo, hi, shape))
    write_wav(path, sps, x)
    return labels


def read_labels(path):
    out, lines = [], open(path).read().splitlines()
    for a, b in zip(lines[0::2], lines[1::2]):
        t0, t1, name = a.split("\t")
        _, lo, hi = b.split("\t")
        out.append((float(t0), float(t1), float(lo), float(hi), name))
    return out


def score(hits, labels, cls):
    refs = [l for l in labels if l[4] == cls]
    used, tp = set(), 0
    for h0, h1 in hits:
        for k, r in enumerate(refs):
            if k in used:
                continue
            overlap = min(h1, r[1]) - max(h0, r[0])
            if overlap >= 0.5 * min(h1 - h0, r[1] - r[0]):
                used.add(k)
                tp += 1
                break
    p = tp / len(hits) if hits else 0.0
    r = tp / len(refs) if refs else 0.0
    f = 2 * p * r / (p + r) if p + r else 0.0
    return len(hits), len(refs), p, r, f


def case(project, srp, audio_rel, sps, labels, cls, levels, tag):
    first = next(l for l in labels if l[4] == cls)
    name = f"{tag}_{levels}.trm"
    cut = run("terminal", "cut", "--project", srp, "--audio", audio_rel, "--t1", str(int(first[0] * sps)),
              "--dt", str(max(1, int((first[1] - first[0]) * sps))), "--ftop", str(first[3]),
              "--df", str(first[3] - first[2]), "--name", name, "--levels", levels,
              *[a for kv in os.environ.get("CUT_SETS", "").split() for a in ("--set", kv)])
    if cut.returncode != 0:
        return None
    table = f"{tag}_{levels}.csv"
    scan = run("batch", "Scan Audio Files (T)", "--project", srp, "--a", name, "--b", audio_rel, "--set",
               "Save Mode=Single Table", "--answer", f"Save Data-Table={table}")
    hits = []
    path = os.path.join(project, "Annotations", table)  # where the save dialog's answer puts it
    if os.path.exists(path):
        for row in open(path).read().splitlines()[1:]:
            f = row.split(",")
            t1, dt = int(f[4].strip('"')), int(f[5].strip('"'))
            hits.append((t1 / sps, (t1 + dt) / sps))
    return score(hits, labels, cls)


def main():
    tmp = tempfile.mkdtemp()
    try:
        srp = run("project", "create", tmp, "P").stdout.strip().splitlines()[-1]
        project = os.path.dirname(srp)
        waves = os.path.join(project, "Waves")
        rows = []
        shutil.copy(os.path.join(root, "data/recordings/maad_spinetail.wav"), waves)
        bird = read_labels(os.path.join(root, "data/recordings/maad_spinetail.txt"))
        for cls in ("SP", "CRER"):
            rows.append((f"bird {cls}", "maad_spinetail.wav", 44100, bird, cls))
        seed = 1
        for shape in ("sweep", "pulses", "click"):
            for level in (-30, -18, -6):
                for bg in ("silence", "noise", "chorus"):
                    rel = f"{shape}_{-level}_{bg}.wav"
                    labels = synth(os.path.join(waves, rel), shape, level, bg, seed)
                    seed += 1
                    rows.append((f"{shape} {level} dBFS {bg}", rel, 48000, labels, shape))
        print(f"{'case':32} {'levels':8} {'hits':>5} {'calls':>5} {'prec':>5} {'rec':>5} {'F1':>5}")
        totals = {}
        for tag, rel, sps, labels, cls in rows:
            for levels in sys.argv[2:] or ("absolute", "call"):
                s = case(project, srp, rel, sps, labels, cls, levels, tag.replace(" ", "_"))
                if s is None:
                    print(f"{tag:32} {levels:8} cut failed")
                    continue
                n, m, p, r, f = s
                totals.setdefault(levels, []).append(f)
                print(f"{tag:32} {levels:8} {n:5d} {m:5d} {p:5.2f} {r:5.2f} {f:5.2f}")
        for levels, fs in totals.items():
            print(f"mean F1, levels {levels}: {sum(fs) / len(fs):.2f} over {len(fs)} cases")
    finally:
        shutil.rmtree(tmp)


main()
