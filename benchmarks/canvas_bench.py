#!/usr/bin/env python3
"""Canvas.draw against a drawing list kept in plain Python, at 10^4, 10^5 and 10^6 elements.

Usage: PYTHONPATH=<build>/python /usr/bin/python3 benchmarks/canvas_bench.py [largest] [repetitions]

A script that does not use the canvas keeps its own list of things to draw, each with an order and an
enabled flag, and walks it in drawing order (`sorted` by order is stable, so equal orders keep their
place in the list, the order the canvas draws in); that walk is the peer. Both sides draw the same
number of rectangles, once with every order 0 and once with orders spread over a thousand values,
and the canvas draws with no callbacks set, so neither side runs script code for an element. Each
size is timed as the best of several draws (the peer's interleaved with ours). Prints nanoseconds per
element for both, their ratio, and how the time per element of each side grows from the smallest
size to the largest: a drawing that stays linear in the elements keeps the growth near 1.
"""
import operator
import sys
import time

import kalvorend as kv


class Item:
    """What a script keeps of a rectangle to draw."""
    __slots__ = ("order", "enabled", "rect")

    def __init__(self, order, rect):
        self.order, self.enabled, self.rect = order, True, rect


def spread(index):
    """An order for each element that jumps about, so the drawing order is not the list's."""
    return (index * 7919) % 1000


def build(count, ordered):
    canvas = kv.Canvas()
    items = []
    for index in range(count):
        element = kv.CanvasRect(canvas)
        order = spread(index) if ordered else 0
        if ordered:
            element.setOrder(order)
        items.append(Item(order, (0.0, 1.0, 0.0, 1.0)))
    return canvas, items


def peer_draw(items):
    drawn = 0
    for item in sorted(items, key=operator.attrgetter("order")):
        if item.enabled:
            drawn += 1
    return drawn


def best_pair(ours, theirs, repetitions):
    """The best seconds of each of two calls, run in turn."""
    ours_best = theirs_best = float("inf")
    for _ in range(repetitions):
        start = time.perf_counter()
        ours()
        ours_best = min(ours_best, time.perf_counter() - start)
        start = time.perf_counter()
        theirs()
        theirs_best = min(theirs_best, time.perf_counter() - start)
    return ours_best, theirs_best


def main():
    largest = int(float(sys.argv[1])) if len(sys.argv) > 1 else 1_000_000
    repetitions = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    sizes = [size for size in (10_000, 100_000, 1_000_000) if size <= largest]
    command = kv.Device().createCommand()
    print(f"{'Canvas.draw, ns/element':<30}{'elements':>10}{'module':>10}{'python':>10}{'ratio':>8}")
    for ordered in (False, True):
        title = "orders set" if ordered else "orders 0"
        per = []
        for size in sizes:
            canvas, items = build(size, ordered)
            canvas.draw(command)
            assert canvas.num_draw_elements == size and peer_draw(items) == size
            ours, theirs = best_pair(lambda: canvas.draw(command), lambda: peer_draw(items), repetitions)
            per.append((ours * 1e9 / size, theirs * 1e9 / size))
            print(f"{title:<30}{size:>10}{per[-1][0]:>10.1f}{per[-1][1]:>10.1f}{per[-1][0] / per[-1][1]:>8.2f}")
            del canvas, items
        if len(per) > 1:
            print(f"{title + ', growth':<30}{'':>10}{per[-1][0] / per[0][0]:>10.2f}{per[-1][1] / per[0][1]:>10.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
