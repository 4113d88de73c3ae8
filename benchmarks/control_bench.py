#!/usr/bin/env python3
"""Control trees against a plain Python tree of the same shape: memory per control of each kind, and
ControlRoot.update (layout and hit testing) per control at 10^3, 10^4 and 10^5 controls.

Usage: PYTHONPATH=<build>/python /usr/bin/python3 benchmarks/control_bench.py [largest] [repetitions]

The peer is what a script keeps when it holds its interface as its own data: one object per control
(a class with slots for its parent, children, kind, geometry, flags and text) in lists of children,
laid out and hit tested by a walk in Python. It is the least a script's own tree costs, so it shows
what a control of each kind costs beyond plain bookkeeping.
- memory: in a fresh interpreter each, 20,000 controls of one kind under a root (the script keeps no
  object of them) against 20,000 peer objects; printed is the resident memory each adds, in bytes
  per control;
- update: a root with panels of four columns, each holding a hundred rectangles, and the mouse over
  the first rectangle, so that hit testing walks every control; the peer lays out and hit tests the
  same tree. Best of several runs, interleaved; nanoseconds per control.
"""
import gc
import json
import os
import subprocess
import sys

from canvas_bench import best_pair

COUNT = 20_000

# the kinds, each made under a parent
KINDS = {
    "Control": lambda kv, parent: kv.Control(parent, 10.0, 10.0),
    "ControlText": lambda kv, parent: kv.ControlText(parent, "text"),
    "ControlRect": lambda kv, parent: kv.ControlRect(parent, kv.CanvasElement.ModeSolid),
    "ControlGrid": lambda kv, parent: kv.ControlGrid(parent, 2),
    "ControlGroup": lambda kv, parent: kv.ControlGroup(parent, "group", False),
    "ControlPanel": lambda kv, parent: kv.ControlPanel(parent, 2),
    "ControlDialog": lambda kv, parent: kv.ControlDialog(parent, 2),
    "ControlCheck": lambda kv, parent: kv.ControlCheck(parent, "check", False),
    "ControlCombo": lambda kv, parent: kv.ControlCombo(parent, **{}),
    "ControlButton": lambda kv, parent: kv.ControlButton(parent, "button"),
    "ControlSlider": lambda kv, parent: kv.ControlSlider(parent, "slider"),
    "ControlScroll": lambda kv, parent: kv.ControlScroll(parent, False),
    "ControlSplit": lambda kv, parent: kv.ControlSplit(parent, False),
    "ControlArea": lambda kv, parent: kv.ControlArea(parent, 2),
    "ControlTree": lambda kv, parent: kv.ControlTree(parent, **{}),
    "ControlEdit": lambda kv, parent: kv.ControlEdit(parent, "edit"),
}


class Node:
    """A control as a script's own data."""
    __slots__ = ("parent", "children", "kind", "enabled", "columns", "size", "position", "margin", "rect", "text")

    def __init__(self, parent, kind, size=(0.0, 0.0), columns=1, text=None):
        self.parent, self.children, self.kind, self.enabled, self.columns = parent, [], kind, True, columns
        self.size, self.position, self.margin, self.rect, self.text = size, (0.0, 0.0), (0.0, 0.0, 0.0, 0.0), None, text
        if parent is not None:
            parent.children.append(self)


def resident():
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) * 1024
    return 0


def memory_child(side, kind):
    """In a fresh interpreter: the resident bytes each control of the kind adds."""
    import kalvorend as kv
    make = KINDS[kind]
    gc.collect()
    if side == "module":
        root = kv.ControlRoot(kv.Canvas())
        make(kv, root)
        base = resident()
        for _ in range(COUNT):
            make(kv, root)
        assert root.getNumChildren() == COUNT + 1
    else:
        root = Node(None, "root")
        Node(root, kind, text=kind)
        base = resident()
        for _ in range(COUNT):
            Node(root, kind, text=kind)
    gc.collect()
    print(json.dumps((resident() - base) / COUNT))


def memory(side, kind):
    out = subprocess.run([sys.executable, __file__, "--memory", side, kind], check=True, capture_output=True, text=True,
                         env=dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path)))
    return json.loads(out.stdout)


def module_tree(kv, count):
    root = kv.ControlRoot(kv.Canvas())
    root.setViewport(4000.0, 4000.0)
    grid = kv.ControlGrid(root, 10)
    for _ in range(count // 100):
        panel = kv.ControlPanel(grid, 4)
        for _ in range(100):
            kv.ControlRect(panel, kv.CanvasElement.ModeSolid).setSize(4.0, 3.0)
    return root


def peer_tree(count):
    root = Node(None, "root")
    grid = Node(root, "grid", columns=10)
    for _ in range(count // 100):
        panel = Node(grid, "panel", columns=4)
        for _ in range(100):
            Node(panel, "rect", size=(4.0, 3.0))
    return root


def natural(node):
    """The size of a node from its own and its children's, columns filled row by row."""
    if not node.children:
        return node.size
    columns = node.columns
    widths, height, row = [0.0] * columns, 0.0, 0.0
    for index, child in enumerate(c for c in node.children if c.enabled):
        width, child_height = natural(child)
        column = index % columns
        widths[column] = max(widths[column], width)
        row = max(row, child_height)
        if column + 1 == columns:
            height, row = height + row, 0.0
    return max(node.size[0], sum(widths)), max(node.size[1], height + row)


def place(node, left, bottom):
    width, height = natural(node)
    node.rect = (left, left + width, bottom, bottom + height)
    if not node.children:
        return
    columns = node.columns
    items = [c for c in node.children if c.enabled]
    sizes = [natural(c) for c in items]
    widths = [0.0] * columns
    for index, size in enumerate(sizes):
        widths[index % columns] = max(widths[index % columns], size[0])
    y = bottom
    for first in range(0, len(items), columns):
        x, row = left, max(size[1] for size in sizes[first:first + columns])
        for column, child in enumerate(items[first:first + columns]):
            place(child, x, y)
            x += widths[column]
        y += row


def hit(node, x, y):
    for child in reversed(node.children):
        found = hit(child, x, y)
        if found is not None:
            return found
    r = node.rect
    if node.kind != "root" and r[0] <= x < r[1] and r[2] <= y < r[3]:
        return node
    return None


def peer_update(root, x, y):
    for child in root.children:
        place(child, 0.0, 0.0)
    return hit(root, x, y)


def main():
    import kalvorend as kv
    largest = int(float(sys.argv[1])) if len(sys.argv) > 1 else 100_000
    repetitions = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    print(f"{'memory, bytes/control':<30}{'module':>10}{'python':>10}{'ratio':>8}")
    for kind in KINDS:
        ours, theirs = memory("module", kind), memory("python", kind)
        print(f"{kind:<30}{ours:>10.0f}{theirs:>10.0f}{ours / theirs:>8.2f}")
    print(f"{'update, ns/control':<20}{'controls':>10}{'module':>10}{'python':>10}{'ratio':>8}")
    for count in (size for size in (1_000, 10_000, 100_000) if size <= largest):
        root, peer = module_tree(kv, count), peer_tree(count)
        root.setMouse(1.0, 1.0, 0)
        root.update()
        first = root.getChild(0).getChild(0).getChild(0)
        assert root.getMouseControl().equalPtr(first) and peer_update(peer, 1.0, 1.0) is peer.children[0].children[0].children[0]
        controls = count + count // 100 + 1
        ours, theirs = best_pair(lambda: root.update(), lambda: peer_update(peer, 1.0, 1.0), repetitions)
        ours, theirs = ours * 1e9 / controls, theirs * 1e9 / controls
        print(f"{'layout and hit test':<20}{count:>10}{ours:>10.1f}{theirs:>10.1f}{ours / theirs:>8.2f}")
        del root, peer
    return 0


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "--memory":
        sys.exit(memory_child(sys.argv[2], sys.argv[3]))
    sys.exit(main())
