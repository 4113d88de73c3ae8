"""The tensor graph: its 80 constants, create, the eight forms of dispatch in their order with the
engine overload the journal shows or the TypeError that stops the call, and the destination tensor
handed to the engine by reference, so that a size query's answer shows in the script's object."""
import pytest

import kalvorend as kv
from test_compute_sort import ASYNC_NONE, bench, cases, check_tables, run_case, took, unknown

TG = kv.TensorGraph
OPERATIONS = ["Clear", "Range", "Copy", "Cat", "Transpose", "MatMul", "Mul", "Mad", "Div", "Add", "Conv", "DeConv", "BatchNorm", "BatchMad",
              "SoftMin", "SoftMax", "MaxPool", "AvgPool", "GELU", "ReLU", "SiLU", "Sigm", "Tanh", "Sin", "Cos", "Exp"]
FLAGS = [("FlagNone", 0), ("FlagSizeQuery", 1), ("FlagFormatRf32", 2), ("FlagFormatRf16", 4), ("FlagTranspose", 8), ("FlagWrapClamp", 16),
         ("FlagWrapRepeat", 32), ("FlagReadScale", 64), ("FlagReadBias", 128), ("FlagConvert", 256), ("FlagKernel", 512), ("FlagGELU", 1024),
         ("FlagReLU", 2048), ("FlagSiLU", 4096), ("FlagSigm", 8192), ("FlagTanh", 16384), ("FlagSin", 32768), ("FlagCos", 65536),
         ("FlagExp", 131072), ("FlagFormat", 6), ("FlagWrap", 48), ("FlagRead", 192), ("FlagUnit", 7168), ("FlagMath", 253952),
         ("FlagsAll", 262142)]
CONSTANTS = ([(name, value) for value, name in enumerate(OPERATIONS)] + [("NumOperations", 26)] + FLAGS + [("MaskNone", 0)] +
             [("Mask" + name, 1 << value) for value, name in enumerate(OPERATIONS)] + [("MasksAll", 67108863)])
LINES = {
    "TensorGraph::create": ["(const Device device, TensorGraph.Flags flags, TensorGraph.Masks masks, Async* async) -> bool"],
    "TensorGraph::dispatch": [
        "(Compute compute, TensorGraph.Operation op, Tensor dest, const Tensor src_0, const Tensor src_1, const Tensor src_2, TensorGraph.Flags flags) -> bool",
        "(Compute compute, TensorGraph.Operation op, Tensor dest, const Tensor src_0, const Tensor src_1, TensorGraph.Flags flags) -> bool",
        "(Compute compute, TensorGraph.Operation op, Tensor dest, const Tensor src_0, TensorGraph.Flags flags) -> bool",
        "(Compute compute, const Tensor dest, Texture src, const Region region, const Slice slice) -> bool",
        "(Compute compute, Texture dest, const Tensor src, const Region region, const Slice slice) -> bool",
        "(Compute compute, TensorGraph.Operation op, const Tensor dest, TensorGraph.Flags flags) -> bool",
        "(Compute compute, const Tensor dest, Texture src, const Slice slice) -> bool",
        "(Compute compute, Texture dest, const Tensor src, const Slice slice) -> bool"],
}


def refused(head):
    return TypeError, unknown(head, *LINES[head])


def test_constants_methods_and_no_properties():
    check_tables(TG, [("clear", "n"), ("isCreated", "n"), ("create", "a"), ("dispatch", "a")], [], CONSTANTS)
    assert len(CONSTANTS) == 80
    assert TG.MasksAll == (1 << TG.NumOperations) - 1 and TG.FlagsAll == TG.FlagExp * 2 - 2
    assert TG.MaskConv == 1 << TG.Conv


@pytest.fixture
def o(engine):
    """The bench with tensors over its buffer, a texture, a created graph and a new one."""
    made = bench()
    made.a = kv.Tensor(made.data, kv.FormatRf32, 8, 4)
    made.b = kv.Tensor(made.data, kv.FormatRf32, 16, 8)
    made.c = kv.Tensor(made.data, kv.FormatRf32, 16, 4)
    made.dest = kv.Tensor(made.data, kv.FormatRf32, 1, 1)
    made.bare = kv.Tensor()
    made.texture = made.device.createTexture2D(kv.FormatRGBAf32, 16, 16)
    made.slice, made.region = kv.Slice(kv.Layer(0, 1)), kv.Region(1, 2, 0, 4, 4, 1)
    made.graph, made.new_graph = TG(), TG()
    assert made.graph.create(made.device) == 1
    engine.clear()
    yield made
    made.pool.shutdown()


OPERATION = "TensorGraph::dispatch(op %d, %s, flags %d)"
WHOLE = "Slice(0 1 0 1 0 1)"
TENSOR_ROWS = [
    ("create", lambda o: o.new_graph.create(o.device), took(1, "TensorGraph::create(flags 262142, masks 67108863, async null)")),
    ("create with flags and masks", lambda o: o.new_graph.create(o.device, TG.FlagFormatRf16, TG.MaskMatMul | TG.MaskAdd),
     took(1, "TensorGraph::create(flags 4, masks 544, async null)")),
    ("create with a pool", lambda o: o.new_graph.create(o.vk_device, masks=TG.MaskClear, tasks=o.pool),
     took(1, "TensorGraph::create(flags 262142, masks 1, async pool)")),
    ("create without masks", lambda o: o.new_graph.create(o.device, masks=0), took(0, "TensorGraph::create(flags 262142, masks 0, async null)")),
    ("tasks None", lambda o: o.new_graph.create(o.device, tasks=None), ASYNC_NONE),
    ("a command for the device", lambda o: o.new_graph.create(o.command), refused("TensorGraph::create")),
    ("three sources", lambda o: o.graph.dispatch(o.compute, TG.Mad, o.dest, o.a, o.b, o.c), took(1, OPERATION % (7, "dest, src_0, src_1, src_2", 0))),
    ("two sources and flags", lambda o: o.graph.dispatch(o.compute, TG.MatMul, o.dest, o.a, o.b, TG.FlagTranspose),
     took(1, OPERATION % (5, "dest, src_0, src_1", 8))),
    ("one source", lambda o: o.graph.dispatch(o.compute, TG.ReLU, o.dest, o.a), took(1, OPERATION % (19, "dest, src_0", 0))),
    ("an int after one source is the flags", lambda o: o.graph.dispatch(o.compute, TG.SoftMax, o.dest, o.a, TG.FlagExp),
     took(1, OPERATION % (15, "dest, src_0", TG.FlagExp))),
    ("no source", lambda o: o.graph.dispatch(o.compute, TG.Clear, o.dest), took(1, OPERATION % (0, "const dest", 0))),
    ("an int after the destination is the flags", lambda o: o.graph.dispatch(o.compute, TG.Range, o.dest, TG.FlagWrapClamp),
     took(1, OPERATION % (1, "const dest", 16))),
    ("tensor and texture", lambda o: o.graph.dispatch(o.compute, o.a, o.texture), took(1, "TensorGraph::dispatch(tensor <- texture, %s)" % WHOLE)),
    ("tensor, texture and slice", lambda o: o.graph.dispatch(o.compute, o.a, o.texture, o.slice),
     took(1, "TensorGraph::dispatch(tensor <- texture, %s)" % WHOLE)),
    ("tensor, texture and region", lambda o: o.graph.dispatch(o.compute, o.a, o.texture, o.region),
     took(1, "TensorGraph::dispatch(tensor <- texture, Region(1 2 0 4 4 1), %s)" % WHOLE)),
    ("texture, tensor and region", lambda o: o.graph.dispatch(o.compute, o.texture, o.a, o.region),
     took(1, "TensorGraph::dispatch(texture <- tensor, Region(1 2 0 4 4 1), %s)" % WHOLE)),
    ("texture, tensor, region and slice", lambda o: o.graph.dispatch(o.compute, o.texture, o.a, o.region, kv.Slice(kv.Mipmap(2, 1))),
     took(1, "TensorGraph::dispatch(texture <- tensor, Region(1 2 0 4 4 1), Slice(0 1 0 1 2 1))")),
    ("texture, tensor and slice", lambda o: o.graph.dispatch(o.compute, o.texture, o.a, slice=kv.Slice(kv.Face(3, 1))),
     took(1, "TensorGraph::dispatch(texture <- tensor, Slice(3 1 0 1 0 1))")),
    # a slice given that is no Slice ends the call at the form that takes it
    ("an int for the slice", lambda o: o.graph.dispatch(o.compute, o.a, o.texture, o.region, 5), (TypeError, "Slice_get(): can't get Slice from int")),
    ("an int in the region's place", lambda o: o.graph.dispatch(o.compute, o.a, o.texture, 5), (TypeError, "Slice_get(): can't get Slice from int")),
    ("None for the slice", lambda o: o.graph.dispatch(o.compute, o.texture, o.a, slice=None), (TypeError, "Slice_get(): can't get Slice from NoneType")),
    ("a list for a source", lambda o: o.graph.dispatch(o.compute, TG.Add, o.dest, [1.0], o.a), refused("TensorGraph::dispatch")),
    ("None for a source", lambda o: o.graph.dispatch(o.compute, TG.ReLU, o.dest, None), refused("TensorGraph::dispatch")),
    ("a number for the destination", lambda o: o.graph.dispatch(o.compute, TG.Clear, 1.5), refused("TensorGraph::dispatch")),
    ("two textures", lambda o: o.graph.dispatch(o.compute, o.texture, o.texture), refused("TensorGraph::dispatch")),
    ("a script compute", lambda o: o.graph.dispatch(o.script_compute, TG.Clear, o.dest), refused("TensorGraph::dispatch")),
    ("too few sources", lambda o: o.graph.dispatch(o.compute, TG.Mad, o.dest, o.a), took(0, OPERATION % (7, "dest, src_0", 0))),
    ("an operation past the operations", lambda o: o.graph.dispatch(o.compute, 26, o.dest, o.a), took(0, OPERATION % (26, "dest, src_0", 0))),
    ("a tensor without a buffer", lambda o: o.graph.dispatch(o.compute, TG.Copy, o.dest, o.bare), took(0, OPERATION % (2, "dest, src_0", 0))),
    ("an operation not in the masks", lambda o: o.new_graph.create(o.device, masks=TG.MaskAdd) and o.new_graph.dispatch(o.compute, TG.Copy, o.dest, o.a),
     took(0, "TensorGraph::create(flags 262142, masks 512, async null)", OPERATION % (2, "dest, src_0", 0))),
    ("flags not created", lambda o: o.new_graph.create(o.device, 0) and o.new_graph.dispatch(o.compute, TG.Copy, o.dest, o.a, TG.FlagTranspose),
     took(0, "TensorGraph::create(flags 0, masks 67108863, async null)", OPERATION % (2, "dest, src_0", 8))),
    ("a conversion not created", lambda o: o.new_graph.create(o.device, TG.FlagFormat) and o.new_graph.dispatch(o.compute, o.a, o.texture),
     took(0, "TensorGraph::create(flags 6, masks 67108863, async null)", "TensorGraph::dispatch(tensor <- texture, %s)" % WHOLE)),
]


@cases(TENSOR_ROWS)
def test_tensor_graph_calls(o, journal, call, expected):
    run_case(o, journal, call, expected)


def size(tensor):
    return tensor.width, tensor.height, tensor.depth, tensor.layers


QUERY = TG.FlagSizeQuery
QUERIES = [
    # (the destination's layer fields, the call, the destination's size after it)
    ({}, lambda o, d: o.graph.dispatch(o.compute, TG.MatMul, d, o.a, o.b, QUERY), (16, 4, 1, 1)),
    ({}, lambda o, d: o.graph.dispatch(o.compute, TG.MatMul, d, o.a, o.b, QUERY | TG.FlagTranspose), (8, 4, 1, 1)),
    ({}, lambda o, d: o.graph.dispatch(o.compute, TG.Transpose, d, o.a, QUERY), (4, 8, 1, 1)),
    ({}, lambda o, d: o.graph.dispatch(o.compute, TG.Add, d, o.b, o.b, QUERY), (16, 8, 1, 1)),
    ({}, lambda o, d: o.graph.dispatch(o.compute, TG.Mad, d, o.c, o.a, o.b, QUERY), (16, 4, 1, 1)),
    ({"axis": 1}, lambda o, d: o.graph.dispatch(o.compute, TG.Cat, d, o.b, o.c, QUERY), (16, 12, 1, 1)),
    ({"kernel": 3, "stride": 2, "padding": 1},
     lambda o, d: o.graph.dispatch(o.compute, TG.Conv, d, o.b, kv.Tensor(o.data, 0, 3, 3, 4, 32), QUERY), (8, 4, 32, 1)),
    ({"kernel": 2, "stride": 2}, lambda o, d: o.graph.dispatch(o.compute, TG.MaxPool, d, o.b, QUERY), (8, 4, 1, 1)),
]


@pytest.mark.parametrize("fields, query, expected", QUERIES, ids=range(len(QUERIES)))
def test_a_size_query_writes_into_the_scripts_destination(o, fields, query, expected):
    dest = kv.Tensor(o.data, kv.FormatRf32, 1, 1).set(**fields)
    assert query(o, dest) == 1
    assert size(dest) == expected
    # the buffer, format and layer fields of the destination stay as they were
    assert dest.buffer.equalPtr(o.data) and dest.format == kv.FormatRf32
    assert all(getattr(dest, name) == value for name, value in fields.items())


def test_only_a_size_query_writes_and_only_into_the_destination(o):
    dest, before = o.dest, size(o.dest)
    assert o.graph.dispatch(o.compute, TG.MatMul, dest, o.a, o.b) == 1
    assert size(dest) == before
    sources = [size(t) for t in (o.a, o.b)]
    assert o.graph.dispatch(o.compute, TG.MatMul, dest, o.a, o.b, TG.FlagSizeQuery) == 1
    assert size(dest) == (16, 4, 1, 1) and [size(t) for t in (o.a, o.b)] == sources
    # the destination of the no-source form is handed over const
    assert o.graph.dispatch(o.compute, TG.Clear, o.b, TG.FlagSizeQuery) == 1 and size(o.b) == sources[1]
    # a destination that is also the source
    assert o.graph.dispatch(o.compute, TG.Transpose, o.a, o.a, TG.FlagSizeQuery) == 1 and size(o.a) == (4, 8, 1, 1)
    # a query of a graph not created answers nothing
    assert o.new_graph.dispatch(o.compute, TG.Transpose, dest, o.b, TG.FlagSizeQuery) == 0 and size(dest) == (16, 4, 1, 1)


def test_clear_and_is_created(o):
    assert (o.graph.isCreated(), o.new_graph.isCreated()) == (1, 0)
    o.graph.clear()
    assert o.graph.isCreated() == 0 and o.graph.dispatch(o.compute, TG.Clear, o.dest) == 0
    with pytest.raises(TypeError, match=r"^TensorGraph.isCreated\(\) takes no arguments \(1 given\)$"):
        o.graph.isCreated(0)
