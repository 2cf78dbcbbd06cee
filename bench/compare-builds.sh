#!/usr/bin/env bash
# The goal rows of the benches beside their references, two builds side by side in one sitting.
#
#   compare-builds.sh BEFORE_DIR AFTER_DIR
#   compare-builds.sh --table RUN_DIR      (prints the table of a sitting already run, e.g. one cut short)
#
# Each DIR holds: bench_note_editor bench_markdown bench_markdown_corpus bench_import_markdown
# bench_note_cards bench_library_load bench_palette bench_pdf_find bench_huge_space quillory
# tests/quillory_tests_window_2.
# The two builds run alternately (before, then after, each round); a row's reference runs in the
# same process as the row. Medians over the rounds.
#
# Environment:
#   ROUNDS        rounds of the light groups (default 2)
#   HEAVY_ROUNDS  rounds of the heavy groups (default 1)
#   CPUS          cores of every group but the two below (default 6,7)
#   STARTUP_CPUS  cores of the start-up group (default 0,1: a two-core machine)
#   PALETTE_CPUS  cores of the palette group (default 0-7: the palette sizes its pool by them)
#   ONLY          group(s) to run, comma- or space-separated (default: all); see ALL_GROUPS below
#   LIBRARIES     where the benches keep their generated libraries between sittings
#                 (default $OUT/libraries; the benches make them on first use)
#   RUN_TIMEOUT   seconds one bench process may take before it is stopped (default 1800)
#   LOAD          1: every bench process runs beside one spinning process per core it is given,
#                 started for that process and stopped after it (default 0: quiet)
#
#   OUT           where libraries and results go (default ./bench-runs)
#
# Raw results: $OUT/runs/<yyyymmdd-hhmmss>/ (one .json and one .log per process,
# meta.txt, table.md).
set -u -o pipefail

table_only=
if [ $# -eq 2 ] && [ "$1" = --table ] && [ -f "$2/meta.txt" ]; then
    table_only=$(cd "$2" && pwd)
elif [ $# -ne 2 ] || [ ! -d "$1" ] || [ ! -d "$2" ]; then
    echo "usage: $0 BEFORE_DIR AFTER_DIR" >&2
    exit 2
fi
[ -z "$table_only" ] && declare -A dir=([before]=$(cd "$1" && pwd) [after]=$(cd "$2" && pwd))
ROUNDS=${ROUNDS:-2}
HEAVY_ROUNDS=${HEAVY_ROUNDS:-1}
CPUS=${CPUS:-6,7}
STARTUP_CPUS=${STARTUP_CPUS:-0,1}
PALETTE_CPUS=${PALETTE_CPUS:-0-7}
OUT=${OUT:-$PWD/bench-runs}
LIBRARIES=${LIBRARIES:-$OUT/libraries}
RUN_TIMEOUT=${RUN_TIMEOUT:-1800}
ONLY=${ONLY:-}
LOAD=${LOAD:-0}

# Group order: cheap first, so a sitting cut short still has most rows.
ALL_GROUPS=(nested markdown editor paste cards glass pdffind startup palette corpus import paste28 editor10 huge)
declare -A heavy=([palette]=1 [import]=1 [paste28]=1 [editor10]=1 [huge]=1)

selected=()
if [ -z "$ONLY" ]; then
    selected=("${ALL_GROUPS[@]}")
else
    for word in ${ONLY//,/ }; do
        found=
        for g in "${ALL_GROUPS[@]}"; do [ "$g" = "$word" ] && found=1; done
        if [ -z "$found" ]; then
            echo "ONLY=$word: no such group; groups: ${ALL_GROUPS[*]}" >&2
            exit 2
        fi
        selected+=("$word")
    done
fi

# render RUN_DIR LOAD_START LOAD_END GROUPS: the Markdown table of the sitting's JSON.
render() {
    python3 - "$1" "$2" "$3" "$4" <<'PY'
import glob, json, os, re, statistics, sys

out, load_start, load_end = sys.argv[1:4]

# runs[key][side][round] = {benchmark name: entry} (or our own JSON for the test and grep)
runs = {}
for path in glob.glob(os.path.join(out, "*.json")):
    m = re.match(r"(.+)\.(before|after)\.r(\d+)\.json$", os.path.basename(path))
    if not m:
        continue
    key, side, rnd = m.group(1), m.group(2), int(m.group(3))
    try:
        with open(path) as f:
            data = json.load(f)
    except (OSError, ValueError):
        continue
    if "benchmarks" in data:
        data = {b["name"]: b for b in data["benchmarks"]
                if b.get("run_type", "iteration") == "iteration" and not b.get("error_occurred")}
    runs.setdefault(key, {}).setdefault(side, {})[rnd] = data

TO_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}

def entry(benches, name):
    for full, b in benches.items():
        if full == name or full.startswith(name + "/"):
            return b
    return None

def per_round(key, name, field, side):
    """The value of a benchmark's field (real_time in ms, or a counter) in each round."""
    values = {}
    for rnd, benches in runs.get(key, {}).get(side, {}).items():
        b = entry(benches, name)
        if b is None or field not in b:
            continue
        v = float(b[field])
        if field in ("real_time", "cpu_time"):
            v *= TO_MS[b.get("time_unit", "ns")]
        values[rnd] = v
    return values

def med(values):
    return statistics.median(values) if values else None

class M:
    """A figure of one benchmark: `scale` turns ms into the unit shown (1e-3 for seconds)."""
    def __init__(self, key, name, field="real_time", scale=1.0):
        self.key, self.name, self.field, self.scale = key, name, field, scale
    def rounds(self, side):
        return {r: v * self.scale for r, v in per_round(self.key, self.name, self.field, side).items()}
    def value(self, side):
        return med(list(self.rounds(side).values()))

class Ratio:
    """num ÷ den, taken in each round (both ran in one process), then the median."""
    def __init__(self, num, den):
        self.num, self.den = num, den
    def value(self, side):
        a, b = self.num.rounds(side), self.den.rounds(side)
        return med([a[r] / b[r] for r in a if r in b and b[r]])

class Grep:
    def value(self, side):
        rounds = runs.get("palette.grep", {}).get(side, {})
        return med([med(d["ms"]) for d in rounds.values() if d.get("ms")])

class Passes:
    def text(self, side):
        rounds = runs.get("nested.test", {}).get(side, {})
        if not rounds:
            return None
        passed = sum(1 for d in rounds.values() if d.get("passed"))
        return f"passes {passed}/{len(rounds)}" if passed == len(rounds) else f"**fails {len(rounds) - passed}/{len(rounds)}**"

missing = []

def num(v):
    if v is None:
        return None
    a = abs(v)
    return f"{v:.0f}" if a >= 100 else f"{v:.1f}" if a >= 10 else f"{v:.2f}"

def cell(parts, side, unit="", ratio=None):
    """Figures joined with ' / ': one unit after them all, or one each ("ms / s"); an
    optional ratio in brackets. Returns the text and whether a figure is missing."""
    units = unit.split(" / ") if " / " in unit else None
    texts = []
    for i, p in enumerate(parts):
        t = num(p.value(side))
        if t is None:
            texts.append("—")
            continue
        u = units[i] if units else ("×" if unit == "×" else "")
        texts.append(t + ("×" if u == "×" else f" {u}" if u else ""))
    s = " / ".join(texts)
    if not units and unit and unit != "×":
        s += f" {unit}"
    if ratio is not None:
        r = ratio.value(side)
        s += f" ({r:.2f}×)" if r is not None else " (—)"
        texts.append("—" if r is None else "")
    return s, "—" in texts

def groups(part):
    if isinstance(part, M):
        return {part.key.split(".")[0]}
    if isinstance(part, Ratio):
        return groups(part.num) | groups(part.den)
    return {"palette"} if isinstance(part, Grep) else {"nested"}

E, P28, P2 = "editor", "paste28.28mb", "paste.2mb"
T1, T20, OP, FL = "editor.typing1m", "editor.typing20k", "editor.open", "editor.flush"
T10, OP10 = "editor10.typing", "editor10.open"

def opened(key, size, label):
    """The rows of a note's opening in the window, generated text / documentation, beside QTextEdit."""
    ours = lambda source, field="real_time": M(key, f"openToFirstPaint/{size}/{source}", field)
    plain = lambda source, field="real_time": M(key, f"openToFirstPaintQTextEdit/{size}/{source}", field)
    return [
        (f"{label} note (generated / documentation): open → first text paint",
         [ours(0), ours(1)], "ms", None, "QTextEdit", [plain(0), plain(1)], "ms", None),
        ("same, longest window stall from the open until all is laid out",
         [ours(0, "stall_ms"), ours(1, "stall_ms")], "ms", None, "QTextEdit", [plain(0, "stall_ms"), plain(1, "stall_ms")],
         "ms", None),
        ("same, all laid out (from the open) / slowest key typed meanwhile (generated)",
         [ours(0, "laid_out_median_ms"), ours(0, "input_key_max_ms")], "ms", None,
         "QTextEdit", [plain(0, "laid_out_median_ms"), plain(0, "input_key_max_ms")], "ms", None),
    ]

def typed(key, size, source, label):
    """The rows of steady typing mid-note in the window, beside QTextEdit."""
    ours = lambda field: M(key, f"typingMidNote/{size}/{source}", field)
    plain = lambda field: M(key, f"typingMidNoteQTextEdit/{size}/{source}", field)
    return [
        (f"{label}, typing mid-note: key → painted, median / p90 / max",
         [ours("key_median_ms"), ours("key_p90_ms"), ours("key_max_ms")], "ms", None,
         "QTextEdit", [plain("key_median_ms"), plain("key_p90_ms"), plain("key_max_ms")], "ms", None),
        ("same, longest window stall while typing / in the pause after (hand-out and save)",
         [ours("stall_ms"), ours("pause_stall_ms")], "ms", None,
         "QTextEdit", [plain("stall_ms"), plain("pause_stall_ms")], "ms", None),
    ]
IM, MD, CO = "import.60mb", "markdown.all", "corpus.all"
PF, FA, FM, FP = "pdffind.all", "findAllMatches/300", "findMiss/300", "findMissPasted/300"
S = 1e-3  # ms → s

# (row, [main figures], unit, ratio or None, reference label, [reference figures], reference unit, ratio in the reference)
rows = opened(OP, 1024, "1 MB") + opened(OP10, 10240, "10 MB") + [
    *typed(T1, 1024, 0, "1 MB generated note"),
    *typed(T1, 1024, 1, "1 MB documentation note"),
    *typed(T20, 20, 0, "20 KB generated note"),
    *typed(T20, 20, 1, "20 KB documentation note"),
    *typed(T10, 10240, 0, "10 MB generated note"),
    *typed(T10, 10240, 1, "10 MB documentation note"),
    ("pause after a key until the file holds it, longest window stall: 20 KB generated / documentation / 1 MB",
     [M(FL, "flushAndSave/20/0"), M(FL, "flushAndSave/20/1"), M(FL, "flushAndSave/1024/0")], "ms", None,
     "QTextEdit toMarkdown + write on its thread",
     [M(FL, "flushAndSaveQTextEdit/20/0"), M(FL, "flushAndSaveQTextEdit/20/1"), M(FL, "flushAndSaveQTextEdit/1024/0")],
     "ms", None),
    ("nested-painter warning (`tst_note_long_opening_window longNoteOpensAndScrollsWithoutNestedPainting`)",
     Passes(), "", None, "", [], "", None),
    ("60 MB Markdown import → the card's first paint", [M(IM, "importLargeMarkdown/60", scale=S)], "s", None,
     "our reader alone / cmark-gfm", [M(IM, "readerAlone/60", scale=S), M(IM, "cmarkAlone/60", scale=S)], "s", None),
    ("60 MB import: peak ÷ file / longest window stall",
     [M(IM, "importLargeMarkdown/60", "peak_per_file"), M(IM, "importLargeMarkdown/60", "stall_ms")], "× / ms", None,
     "", [], "", None),
    ("60 MB of the machine's Markdown documentation imported → the card's first paint / the import's end",
     [M(IM, "importDocumentation/60", scale=S), M(IM, "importDocumentation/60", "reported_s")], "s", None,
     "our reader alone / cmark-gfm", [M(IM, "readerDocumentation/60", scale=S), M(IM, "cmarkDocumentation/60", scale=S)],
     "s", None),
    ("same: peak ÷ file / longest window stall",
     [M(IM, "importDocumentation/60", "peak_per_file"), M(IM, "importDocumentation/60", "stall_ms")], "× / ms", None,
     "cmark-gfm's peak ÷ file", [M(IM, "cmarkDocumentation/60", "peak_per_file")], "×", None),
    ("a note of 20,000 picture lines (half found) imported: total / longest window stall",
     [M(IM, "importPictureLines/20000", scale=S), M(IM, "importPictureLines/20000", "stall_ms")], "s / ms", None,
     "", [], "", None),
    ("28 MB paste: longest stall / total",
     [M(P28, "pasteLargeNote/28", "stall_ms"), M(P28, "pasteLargeNote/28", scale=S)], "ms / s", None,
     "QTextEdit's 2 MB paste, longest stall", [M(P28, "pasteLargeNoteQTextEdit/2", "stall_ms", scale=S)], "s", None),
    ("Ctrl+Z of the 28 MB paste: total / longest stall",
     [M(P28, "pasteLargeNote/28", "undo_ms", scale=S), M(P28, "pasteLargeNote/28", "undo_stall_ms")], "s / ms", None,
     "", [], "", None),
    ("Ctrl+Shift+Z after undoing the 28 MB paste: total / longest stall",
     [M(P28, "pasteLargeNote/28", "redo_ms", scale=S), M(P28, "pasteLargeNote/28", "redo_stall_ms")], "s / ms", None,
     "", [], "", None),
    ("2 MB paste / Ctrl+Z / Ctrl+Shift+Z: totals",
     [M(P2, "pasteLargeNote/2", scale=S), M(P2, "pasteLargeNote/2", "undo_ms", scale=S),
      M(P2, "pasteLargeNote/2", "redo_ms", scale=S)], "s", None,
     "QTextEdit", [M(P2, "pasteLargeNoteQTextEdit/2", scale=S), M(P2, "pasteLargeNoteQTextEdit/2", "undo_ms", scale=S),
                   M(P2, "pasteLargeNoteQTextEdit/2", "redo_ms", scale=S)], "s", None),
    ("same, longest stalls",
     [M(P2, "pasteLargeNote/2", f) for f in ("stall_ms", "undo_stall_ms", "redo_stall_ms")], "ms", None,
     "QTextEdit", [M(P2, "pasteLargeNoteQTextEdit/2", f) for f in ("stall_ms", "undo_stall_ms", "redo_stall_ms")], "ms",
     None),
    ("note in memory ÷ file: 1 MB working note / 2 MB prose / the documentation corpus",
     [M(MD, "noteHeld/0", "heldPerFileByte"), M(MD, "noteHeld/1", "heldPerFileByte"), M(CO, "held", "heldPerFileByte")],
     "×", None, "", [], "", None),
    ("writer ÷ cmark-gfm's renderer (cmark's time ÷ ours): 2 MB prose / corpus",
     [Ratio(M(MD, "cmarkRenderProse"), M(MD, "noteWriteProse")), Ratio(M(CO, "cmarkRender"), M(CO, "saveOnly"))], "×",
     None, "cmark-gfm", [M(MD, "cmarkRenderProse"), M(CO, "cmarkRender")], "ms", None),
    ("reader ÷ cmark-gfm (time, lower is faster): 100 KB note / 2 MB prose",
     [Ratio(M(MD, "noteParse/0"), M(MD, "cmarkParse/0")), Ratio(M(MD, "noteProse/1"), M(MD, "cmarkProse/1"))], "×", None,
     "cmark-gfm", [M(MD, "cmarkParse/0"), M(MD, "cmarkProse/1")], "ms", None),
    ("reader ÷ cmark-gfm (time, lower is faster): 2 MB API reference / code-heavy 20 KB note / documentation corpus",
     [Ratio(M(MD, "noteDocumentation/0"), M(MD, "cmarkDocumentation/0")),
      Ratio(M(MD, "noteDocumentation/1"), M(MD, "cmarkDocumentation/1")), Ratio(M(CO, "readUtf8"), M(CO, "cmarkRead"))],
     "×", None, "cmark-gfm", [M(MD, "cmarkDocumentation/0"), M(MD, "cmarkDocumentation/1"), M(CO, "cmarkRead")], "ms",
     None),
    ("note in memory ÷ file: 2 MB API reference / code-heavy 20 KB note",
     [M(MD, "noteHeld/2", "heldPerFileByte"), M(MD, "noteHeld/3", "heldPerFileByte")], "×", None, "", [], "", None),
    ("start → the active space's cards on screen, 50,000 notes, 2 cores",
     [M("startup.cards", "startToCards/50000/200", "cardsMedianMs")], "ms", None,
     "the full load", [M("startup.cards", "startToCards/50000/200", "fullLoadMedianMs")], "ms", None),
    ("other kinds, 10,000 cards, actual size: pan frame median / p90 / stall",
     [M("cards.frames", "panFrame/10000/1/100", f) for f in ("frame_median_ms", "frame_p90_ms", "stall_ms")], "ms", None,
     "note cards", [M("cards.frames", "panFrame/10000/0/100", f) for f in ("frame_median_ms", "frame_p90_ms", "stall_ms")],
     "ms", None),
    *[(f"10,000 stickies, {label}: pan frame median / p90 / stall",
       [M("glass.stickies", f"panFrame/10000/2/{zoom}", f) for f in ("frame_median_ms", "frame_p90_ms", "stall_ms")],
       "ms", None, "", [], "", None)
      for zoom, label in (("0", "every card in view"), ("40", "40 %"), ("100", "actual size"))],
    ("creation menu, right click → painted at actual size: median / p90, 10,000 stickies",
     [M("glass.menu", "canvasMenu/10000/2", f) for f in ("frame_median_ms", "frame_p90_ms")], "ms", None,
     "10,000 note cards", [M("glass.menu", "canvasMenu/10000/0", f) for f in ("frame_median_ms", "frame_p90_ms")], "ms",
     None),
    ("live zoom (pinch) at actual size, 10,000 note cards: frame median / p90",
     [M("cards.frames", "pinchFrame/10000/0", f) for f in ("frame_median_ms", "frame_p90_ms")], "ms", None,
     "other kinds", [M("cards.frames", "pinchFrame/10000/1", f) for f in ("frame_median_ms", "frame_p90_ms")], "ms", None),
    ("other kinds: zoom settle across the fill level, median there / longest stall",
     [M("cards.settle", "zoomSettleAcrossFill/10000/1", f) for f in ("there_ms", "stall_ms")], "ms", None,
     "note cards", [M("cards.settle", "zoomSettleAcrossFill/10000/0", f) for f in ("there_ms", "stall_ms")], "ms", None),
    ("zoom settle within the fill level: note cards / other kinds", [M("cards.settle", "zoomSettle/10000/0", "there_ms"),
     M("cards.settle", "zoomSettle/10000/1", "there_ms")], "ms", None, "", [], "", None),
    ("a drop among 10,000 other cards: frame median / stall",
     [M("cards.drop", "dropCard/10000/1", f) for f in ("frame_median_ms", "stall_ms")], "ms", None,
     "note cards", [M("cards.drop", "dropCard/10000/0", f) for f in ("frame_median_ms", "stall_ms")], "ms", None),
    ("first switch to a 10,000-card space: longest stall / until painted",
     [M("cards.switch", "switchSpace/10000", f) for f in ("stall_ms", "switch_ms")], "ms", None,
     "back to 20 cards", [M("cards.switch", "switchSpace/10000", f) for f in ("small_stall_ms", "small_switch_ms")], "ms",
     None),
    ("first zoom from fit-all into 20 %", [M("cards.firstzoom", "firstZoomIntoDetail/10000/1")], "ms", None,
     "the same zoom drawn before", [M("cards.firstzoom", "firstZoomIntoDetail/10000/0")], "ms", None),
    ("opening a 10,000-card space: longest window stall", [M("cards.open", "openSpace/10000/0", "window_stall_ms")], "ms",
     None, "the opening", [M("cards.open", "openSpace/10000/0")], "ms", None),
    ("PDF find, 500 matches in a 300-page PDF (reader in the window, typed): find's start → all shown, first find / again (first ÷ pdftotext)",
     [M(PF, FA), M(PF, FA, "warm_ms")], "ms", M(PF, FA, "ratio"),
     "`pdftotext` whole process", [M(PF, FA, "pdftotext_ms")], "ms", None),
    ("PDF find, a miss in the same PDF: find's start → \"No results\", first find / again (first ÷ pdftotext)",
     [M(PF, FM), M(PF, FM, "warm_ms")], "ms", M(PF, FM, "ratio"),
     "`pdftotext` whole process", [M(PF, FM, "pdftotext_ms")], "ms", None),
    ("PDF find, the miss pasted as the bar opens: find's start → \"No results\", first find / again (first ÷ pdftotext)",
     [M(PF, FP), M(PF, FP, "warm_ms")], "ms", M(PF, FP, "ratio"),
     "`pdftotext` whole process", [M(PF, FP, "pdftotext_ms")], "ms", None),
    ("PDF find: last key → result shown, the 0.2 s wait included (500 matches / miss / pasted miss)",
     [M(PF, FA, "key_to_done_ms"), M(PF, FM, "key_to_done_ms"), M(PF, FP, "key_to_done_ms")], "ms", None, "", [], "", None),
    ("PDF find: longest window stall from Find… to the second find's end (500 matches / miss / pasted miss)",
     [M(PF, FA, "stall_ms"), M(PF, FM, "stall_ms"), M(PF, FP, "stall_ms")], "ms", None, "", [], "", None),
    *[(f"a space of {n:,} cards opened: until the window is idle (180 s: still busy when the wait gave up) / "
       "after its cards are on screen",
       [M(f"huge.{n}", f"hugeSpaceUntilIdle/{n}", scale=S), M(f"huge.{n}", f"hugeSpaceUntilIdle/{n}", "idle_after_cards_s")],
       "s", None, "its cards on screen", [M(f"huge.{n}", f"hugeSpaceUntilIdle/{n}", "cards_shown_s")], "s", None)
      for n in (20000, 50000, 100000)],
    *[(f"same, {n:,} cards: longest stall / frames painted / whole fill pictures made / window thread's working time",
       [M(f"huge.{n}", f"hugeSpaceUntilIdle/{n}", f) for f in ("stall_ms", "frames", "pictures", "busy_s")],
       "ms / frames / pictures / s", None, "", [], "", None)
      for n in (20000, 50000, 100000)],
    *[(f"leaving a space of {n:,} cards for a 20-card one: longest window stall / until the small space's first frame",
       [M(f"huge.leave{n}", f"leaveHugeSpace/{n}", f) for f in ("stall_ms", "shown_ms")], "ms", None,
       "from a 20-card space", [M(f"huge.leave{n}", f"leaveHugeSpace/{n}", f) for f in ("small_stall_ms", "small_shown_ms")],
       "ms", None)
      for n in (20000, 50000, 100000)],
    *[(f"the window closed with a space of {n:,} cards: the close's stall",
       [M(f"huge.leave{n}", f"leaveHugeSpace/{n}", "close_ms")], "ms", None,
       "closed with a 20-card space", [M(f"huge.leave{n}", f"leaveHugeSpace/{n}", "small_close_ms")], "ms", None)
      for n in (20000, 50000, 100000)],
    ("an empty library opened: until the window is idle / longest stall",
     [M("huge.empty", "emptyUntilIdle", scale=S), M("huge.empty", "emptyUntilIdle", "stall_ms")], "s / ms", None,
     "", [], "", None),
    ("palette, 50,000 entries + 4 PDFs: key → painted p90 (opened 0.5 s after the load / once built ahead)",
     [M("palette.keys", "paletteKeys/0", "key_p90_ms"), M("palette.keys", "paletteKeys/1", "key_p90_ms")], "ms", None,
     "`grep -F -i -c` over the same text", [Grep()], "ms", None),
    ("palette: Ctrl+K → entries ready and painted (same two cases)",
     [M("palette.keys", "paletteKeys/0", "open_to_ready_ms"), M("palette.keys", "paletteKeys/1", "open_to_ready_ms")],
     "ms", None, "", [], "", None),
    ("palette: key → complete result list painted p90 (same two cases)",
     [M("palette.keys", "paletteKeys/0", "complete_p90_ms"), M("palette.keys", "paletteKeys/1", "complete_p90_ms")],
     "ms", None, "", [], "", None),
    ("palette, 50,000 notes: memory at rest after the start / after the palette closed",
     [M("palette.rest", "paletteAtRest", "rest_rss_mb"), M("palette.rest", "paletteAtRest", "closed_rss_mb")], "MB",
     None, "", [], "", None),
    ("palette at rest, 2 cores: Ctrl+K → entries ready / the window's longest stall meanwhile",
     [M("palette.rest", "paletteAtRest", "ctrl_k_to_ready_ms"), M("palette.rest", "paletteAtRest", "ctrl_k_stall_ms")],
     "ms", None, "", [], "", None),
]

selected = set(sys.argv[4].split())
print(f"Load average (1 / 5 / 15 min): {load_start} at the start, {load_end} at the end.")
print(f"Medians over the rounds; each reference ran in the same process as its row. Raw: {out}")
print()
print("| row | before | after | reference, same run (before / after) |")
print("|---|---|---|---|")
for label, parts, unit, ratio, ref_label, ref_parts, ref_unit, ref_ratio in rows:
    if isinstance(parts, Passes):
        if "nested" not in selected:
            continue
        before, after = parts.text("before"), parts.text("after")
        if before is None or after is None:
            missing.append(label)
        before, after = before or "—", after or "—"
    else:
        if not set().union(*(groups(p) for p in parts + ref_parts)) & selected:
            continue
        (before, lacks_b), (after, lacks_a) = cell(parts, "before", unit, ratio), cell(parts, "after", unit, ratio)
        if lacks_b or lacks_a:
            missing.append(label)
    ref = ""
    if ref_parts:
        (rb, lacks_b), (ra, lacks_a) = cell(ref_parts, "before"), cell(ref_parts, "after")
        if lacks_b or lacks_a:
            missing.append(label + " (reference)")
        if len(ref_parts) == 1:
            ref = f"{ref_label} {rb} / {ra} {ref_unit}".strip()
        else:
            ref = f"{ref_label}: before {rb} {ref_unit}, after {ra} {ref_unit}".strip()
        if ref_ratio is not None:
            xb, xa = ref_ratio.value("before"), ref_ratio.value("after")
            ref += f" (ratio {xb:.2f}× / {xa:.2f}×)" if xb is not None and xa is not None else ""
    print(f"| {label} | {before} | {after} | {ref} |")

if missing:
    print()
    print("Rows without a figure (their process failed or was not run; see the .log files):")
    for label in missing:
        print(f"- {label}")
PY
}

if [ -n "$table_only" ]; then
    render "$table_only" "$(sed -n 's/.*; load \(.*\)$/\1/p' "$table_only/meta.txt" | head -1)" \
        "$(sed -n 's/^finished.*; load \(.*\)$/\1/p' "$table_only/meta.txt")" \
        "$(sed -n 's/^groups: \(.*\); libraries.*/\1/p' "$table_only/meta.txt")"
    exit
fi

stamp=$(date -u +%Y%m%d-%H%M%S)
out=$OUT/runs/$stamp
mkdir -p "$out" "$LIBRARIES"
export QT_QPA_PLATFORM=offscreen
export QUILLORY_BENCH_LIBRARIES=$LIBRARIES
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-/tmp/runtime-$(id -u)}
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

load() { cut -d' ' -f1-3 /proc/loadavg; }
load_start=$(load)
sitting_start=$(date +%s)
{
    echo "started $(date -u '+%F %T') UTC; load $load_start"
    echo "ROUNDS=$ROUNDS HEAVY_ROUNDS=$HEAVY_ROUNDS CPUS=$CPUS STARTUP_CPUS=$STARTUP_CPUS PALETTE_CPUS=$PALETTE_CPUS LOAD=$LOAD"
    echo "groups: ${selected[*]}; libraries: $LIBRARIES"
    for side in before after; do
        echo "$side: ${dir[$side]}"
        (cd "${dir[$side]}" && sha256sum bench_* quillory tests/quillory_tests_window_2 2>&1 | sed 's/^/  /')
    done
} >"$out/meta.txt"
cat "$out/meta.txt"

failed=()

# present NAME PATH: whether the program is there; a missing one is logged and counted as failed.
present() {
    [ -x "$2" ] && return 0
    echo "  $1: $2 missing" | tee -a "$out/meta.txt"
    failed+=("$1 (missing)")
    return 1
}

# run GROUP.RUN SIDE ROUND CPUS PROGRAM ARGS...: one process, its output kept; Google Benchmark
# programs get their JSON written beside the log.
# spin CPUS: starts one spinning process pinned to each core of the list (e.g. "0,1" or "0-7")
# and prints their ids.
spin() {
    local part core
    for part in ${1//,/ }; do
        for core in $(seq "${part%-*}" "${part#*-}"); do
            taskset -c "$core" bash -c 'while :; do :; done' >/dev/null 2>&1 &
            echo $!
        done
    done
}

bench() {
    local key=$1 side=$2 round=$3 cpus=$4 program=$5
    shift 5
    local base=$out/$key.$side.r$round
    local path=${dir[$side]}/$program
    present "$key.$side.r$round" "$path" || return
    local t0 t1 rc spinners=()
    [ "$LOAD" = 1 ] && spinners=($(spin "$cpus"))
    t0=$(date +%s%N)
    timeout --kill-after=30 "$RUN_TIMEOUT" taskset -c "$cpus" "$path" "$@" \
        --benchmark_out="$base.json" --benchmark_out_format=json >"$base.log" 2>&1
    rc=$?
    [ ${#spinners[@]} -gt 0 ] && kill "${spinners[@]}" 2>/dev/null
    t1=$(date +%s%N)
    printf '  %-22s %-6s round %s: %6.1f s%s\n' "$key" "$side" "$round" "$(((t1 - t0) / 1000000))e-3" \
        "$([ $rc -ne 0 ] && echo "  (exit $rc, see $(basename "$base").log)")"
    [ $rc -ne 0 ] && failed+=("$key.$side.r$round (exit $rc)")
}

# The nested-painter row: the test function's pass or fail, as a small JSON of our own.
nested() {
    local side=$1 round=$2 base=$out/nested.test.$1.r$2
    local path=${dir[$side]}/tests/quillory_tests_window_2
    present "nested.test.$side.r$round" "$path" || return
    local t0 t1 rc
    t0=$(date +%s%N)
    (cd "$out" && timeout --kill-after=30 "$RUN_TIMEOUT" taskset -c "$CPUS" "$path" tst_note_long_opening_window \
        longNoteOpensAndScrollsWithoutNestedPainting >"$base.log" 2>&1)
    rc=$?
    t1=$(date +%s%N)
    echo "{\"test\": \"tst_note_long_opening_window longNoteOpensAndScrollsWithoutNestedPainting\", \"exit\": $rc, \"passed\": $([ $rc -eq 0 ] && echo true || echo false)}" >"$base.json"
    printf '  %-22s %-6s round %s: %6.1f s  %s\n' nested.test "$side" "$round" "$(((t1 - t0) / 1000000))e-3" \
        "$([ $rc -eq 0 ] && echo passed || echo "FAILED (exit $rc)")"
    [ $rc -ne 0 ] && failed+=("nested.test.$side.r$round (exit $rc)")
}

# The palette's reference: one `grep -F -i -c` over the text the palette searches (the notes and
# the PDFs' texts of its library, put in one file once), five times, on the palette's cores.
palette_grep() {
    local side=$1 round=$2 lib=$LIBRARIES/notes-50000-spaces-200
    local text=$LIBRARIES/palette-text.txt
    if [ ! -f "$lib/.pdfs" ]; then
        echo "  palette.grep: no palette library yet" >&2
        return
    fi
    if [ ! -s "$text" ] || [ "$lib/.pdfs" -nt "$text" ]; then
        find "$lib/Notes" -name '*.md' -print0 | sort -z | xargs -0 cat >"$text.part"
        find "$lib/Files" -name text.txt -print0 | sort -z | xargs -0 cat >>"$text.part"
        mv "$text.part" "$text"
    fi
    cat "$text" >/dev/null
    local times=() t0 t1
    for _ in 1 2 3 4 5; do
        t0=$(date +%s%N)
        LC_ALL=C.UTF-8 taskset -c "$PALETTE_CPUS" grep -F -i -c 'harvest quince' "$text" >/dev/null
        t1=$(date +%s%N)
        times+=("$(((t1 - t0) / 1000))e-3")
    done
    local IFS=,
    echo "{\"bytes\": $(stat -c %s "$text"), \"query\": \"harvest quince\", \"ms\": [${times[*]}]}" \
        >"$out/palette.grep.$side.r$round.json"
}

# One side's processes of a group in one round.
group_side() {
    local group=$1 side=$2 round=$3
    case $group in
    nested) nested "$side" "$round" ;;
    markdown)
        bench markdown.all "$side" "$round" "$CPUS" bench_markdown \
            --benchmark_filter='^(noteHeld/[0-3]|noteWriteProse|cmarkRenderProse|noteParse/0|cmarkParse/0|noteProse/1|cmarkProse/1|noteDocumentation/[01]|cmarkDocumentation/[01])$'
        ;;
    editor)
        bench editor.typing1m "$side" "$round" "$CPUS" bench_note_editor --benchmark_filter='^typingMidNote(QTextEdit)?/1024/'
        bench editor.typing20k "$side" "$round" "$CPUS" bench_note_editor --benchmark_filter='^typingMidNote(QTextEdit)?/20/'
        bench editor.open "$side" "$round" "$CPUS" bench_note_editor --benchmark_filter='^openToFirstPaint(QTextEdit)?/1024/'
        bench editor.flush "$side" "$round" "$CPUS" bench_note_editor --benchmark_filter='^flushAndSave(QTextEdit)?/'
        ;;
    editor10)
        bench editor10.open "$side" "$round" "$CPUS" bench_note_editor --benchmark_filter='^openToFirstPaint(QTextEdit)?/10240/'
        bench editor10.typing "$side" "$round" "$CPUS" bench_note_editor --benchmark_filter='^typingMidNote(QTextEdit)?/10240/'
        ;;
    paste)
        bench paste.2mb "$side" "$round" "$CPUS" bench_note_editor --benchmark_filter='^pasteLargeNote(QTextEdit)?/2/'
        ;;
    paste28)
        bench paste28.28mb "$side" "$round" "$CPUS" bench_note_editor \
            --benchmark_filter='^(pasteLargeNote/28|pasteLargeNoteQTextEdit/2)/'
        ;;
    cards)
        bench cards.frames "$side" "$round" "$CPUS" bench_note_cards --benchmark_filter='^(panFrame/10000/[01]/100|pinchFrame/10000/[01])/'
        bench cards.settle "$side" "$round" "$CPUS" bench_note_cards --benchmark_filter='^(zoomSettleAcrossFill|zoomSettle)/10000/[01]/'
        bench cards.drop "$side" "$round" "$CPUS" bench_note_cards --benchmark_filter='^dropCard/10000/[01]/'
        bench cards.switch "$side" "$round" "$CPUS" bench_note_cards --benchmark_filter='^switchSpace/10000/'
        bench cards.firstzoom "$side" "$round" "$CPUS" bench_note_cards --benchmark_filter='^firstZoomIntoDetail/10000/'
        bench cards.open "$side" "$round" "$CPUS" bench_note_cards --benchmark_filter='^openSpace/10000/'
        ;;
    glass)
        bench glass.stickies "$side" "$round" "$CPUS" bench_note_cards --benchmark_filter='^panFrame/10000/2/'
        bench glass.menu "$side" "$round" "$CPUS" bench_note_cards --benchmark_filter='^canvasMenu/10000/'
        ;;
    startup)
        bench startup.cards "$side" "$round" "$STARTUP_CPUS" bench_library_load --benchmark_filter='^startToCards/50000/200/'
        ;;
    palette)
        bench palette.keys "$side" "$round" "$PALETTE_CPUS" bench_palette --benchmark_filter='^paletteKeys/[01]/'
        bench palette.rest "$side" "$round" "$STARTUP_CPUS" bench_palette --benchmark_filter='^paletteAtRest/'
        palette_grep "$side" "$round"
        ;;
    pdffind)
        bench pdffind.all "$side" "$round" "$CPUS" bench_pdf_find --benchmark_filter='^(findAllMatches|findMiss|findMissPasted)/300/'
        ;;
    corpus)
        bench corpus.all "$side" "$round" "$CPUS" bench_markdown_corpus --benchmark_filter='^(saveOnly|cmarkRender|held|readUtf8|cmarkRead)(/|$)'
        ;;
    import)
        bench import.60mb "$side" "$round" "$CPUS" bench_import_markdown \
            --benchmark_filter='^((importLargeMarkdown|readerAlone|cmarkAlone|importDocumentation|readerDocumentation|cmarkDocumentation)/60|importPictureLines/20000)/'
        ;;
    huge)
        for n in 20000 50000 100000; do
            bench "huge.$n" "$side" "$round" "$CPUS" bench_huge_space --benchmark_filter="^hugeSpaceUntilIdle/$n/"
        done
        bench huge.empty "$side" "$round" "$CPUS" bench_huge_space --benchmark_filter='^emptyUntilIdle/'
        for n in 20000 50000 100000; do
            bench "huge.leave$n" "$side" "$round" "$CPUS" bench_huge_space --benchmark_filter="^leaveHugeSpace/$n/"
        done
        ;;
    esac
}

timings=()
for group in "${selected[@]}"; do
    rounds=$ROUNDS
    [ -n "${heavy[$group]:-}" ] && rounds=$HEAVY_ROUNDS
    echo "== $group ($rounds round(s)); load $(load)"
    g0=$(date +%s)
    for ((round = 1; round <= rounds; ++round)); do
        for side in before after; do group_side "$group" "$side" "$round"; done
    done
    g1=$(date +%s)
    timings+=("$(printf '%-9s %3d round(s) %4d s' "$group" "$rounds" $((g1 - g0)))")
done
load_end=$(load)
sitting_end=$(date +%s)

{
    echo "finished $(date -u '+%F %T') UTC; load $load_end"
    echo
    echo "time per group:"
    printf '  %s\n' "${timings[@]}"
    echo "  whole sitting: $(((sitting_end - sitting_start) / 60)) min $(((sitting_end - sitting_start) % 60)) s"
    if [ ${#failed[@]} -gt 0 ]; then
        echo
        echo "processes that failed (their rows may lack figures):"
        printf '  %s\n' "${failed[@]}"
    fi
} | tee -a "$out/meta.txt"
echo

render "$out" "$load_start" "$load_end" "${selected[*]}" | tee "$out/table.md"
