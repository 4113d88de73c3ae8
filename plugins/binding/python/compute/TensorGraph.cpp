/*
 * Exposes TensorGraph to Python, with one dispatch name standing for eight engine calls. The
 * overloads differ in argument count and in the types at a few positions: an operation number in
 * second place means tensor work, a Tensor or Texture there means a copy between the two kinds.
 * The copy forms go through withSlice, which settles the optional slice before the engine is
 * called. Overload order matters, because the slice is accepted as a bare object and is checked
 * only after a form has been chosen.
 */
#include "compute/TensorGraph.h"

#include "compute/Algorithm.h"
#include "graphics/Compute.h"
#include "graphics/Device.h"
#include "graphics/Texture.h"
#include "values/Image.h"
#include "graphics/Tensor.h"

namespace Kalvoren {

namespace {

using Operation = TensorGraph::Operation;
using Flags = TensorGraph::Flags;
using Masks = TensorGraph::Masks;

// The conversions take an optional slice without a test: omitted the default slice; given, it is
// exactly a Slice, or its conversion's error ends the call.
template <class Dispatch> PyObject *withSlice(PyObject *slice, Dispatch dispatch) {
	// Static because the pointer taken below may refer to it, and because one default serves every
	// later call. Each lambda type passed in makes its own instantiation, and so its own copy.
	static const Slice whole;
	// The result points either at the Slice inside the script's object or at the default above, so
	// a null can only mean that the conversion failed.
	const Slice *given = optionalValue<Slice>(slice, whole);
	// On a failed conversion dispatch is not run, and the null return lets the pending Python
	// exception surface. A false from the engine is different: it is an ordinary result and goes
	// back as a truth value.
	return given != nullptr ? pyTruth(dispatch(*given)) : nullptr;
}

constexpr initproc TensorGraph_init = algorithmConstructor<"TensorGraph", TensorGraph>();

// The destination of the first three forms is the Tensor inside the script's object, so what the
// engine writes into it (a size query's answer) is seen there.
constexpr MethodDef TensorGraph_methods[] = {
	method<"TensorGraph::clear">(overload<"(void) -> void">([](TensorGraph &graph) { graph.clear(); })),
	method<"TensorGraph::isCreated">(overload<"(void) -> bool">([](TensorGraph &graph) { return graph.isCreated(); })),
	method<"TensorGraph::create">(
		overload<"(const Device device, TensorGraph.Flags flags, TensorGraph.Masks masks, Async* async) -> bool", "O|IIO", 262142u, 67108863u, nullptr>(
			withoutLock([](TensorGraph &graph, const Device &device, Flags flags, Masks masks, Async *async) {
				// The one method here wrapped in withoutLock, so the body works on converted C++
				// values only; code that touches Python objects does not belong in it. The default
				// flags, 262142, are 2^18 - 2, which is bits 1 to 17 without bit 0. The default
				// masks, 67108863, are 2^26 - 1, the low 26 bits. Both are literals and do not
				// follow the enumerations if those change.
				return graph.create(device, flags, masks, async);
			}))),
	method<"TensorGraph::dispatch">(
		overload<"(Compute compute, TensorGraph.Operation op, Tensor dest, const Tensor src_0, const Tensor src_1, const Tensor src_2, TensorGraph.Flags "
				 "flags) -> bool",
			"OIOOOO|I", 0u>([](TensorGraph &graph, Compute &compute, Operation op, Tensor &dest, const Tensor &src_0, const Tensor &src_1, const Tensor &src_2,
								Flags flags) { return graph.dispatch(compute, op, dest, src_0, src_1, src_2, flags); }),
		overload<"(Compute compute, TensorGraph.Operation op, Tensor dest, const Tensor src_0, const Tensor src_1, TensorGraph.Flags flags) -> bool",
			"OIOOO|I", 0u>([](TensorGraph &graph, Compute &compute, Operation op, Tensor &dest, const Tensor &src_0, const Tensor &src_1, Flags flags) {
			// With six arguments the last one decides: a Tensor is src_2 of the form above, an
			// integer is the flags of this one. Five arguments ending in a Tensor also come here,
			// with flags 0.
			return graph.dispatch(compute, op, dest, src_0, src_1, flags);
		}),
		overload<"(Compute compute, TensorGraph.Operation op, Tensor dest, const Tensor src_0, TensorGraph.Flags flags) -> bool", "OIOO|I", 0u>(
			[](TensorGraph &graph, Compute &compute, Operation op, Tensor &dest, const Tensor &src_0, Flags flags) {
				// Four arguments with an operation fit this form when the fourth is a Tensor. When
				// it is an integer it is the flags of the form further down that has no source.
				return graph.dispatch(compute, op, dest, src_0, flags);
			}),
		overload<"(Compute compute, const Tensor dest, Texture src, const Region region, const Slice slice) -> bool", "OOOO|O", nullptr>(
			[](TensorGraph &graph, Compute &compute, const Tensor &dest, Texture &src, const Region &region, PyObject *slice) {
				// The forms with a region must stay ahead of those with only a slice. In
				// dispatch(compute, tensor, texture, region) a slice-only form would accept the
				// region as its bare slice object, and the conversion error would end the call.
				// Here a Slice in fourth place is no Region, so the call can move on to the later
				// form.
				return withSlice(slice, [&](const Slice &given) { return graph.dispatch(compute, dest, src, region, given); });
			}),
		overload<"(Compute compute, Texture dest, const Tensor src, const Region region, const Slice slice) -> bool", "OOOO|O", nullptr>(
			[](TensorGraph &graph, Compute &compute, Texture &dest, const Tensor &src, const Region &region, PyObject *slice) {
				// Same count as the form above but the opposite direction: a Texture in second
				// place is the destination and the Tensor is only read.
				return withSlice(slice, [&](const Slice &given) { return graph.dispatch(compute, dest, src, region, given); });
			}),
		overload<"(Compute compute, TensorGraph.Operation op, const Tensor dest, TensorGraph.Flags flags) -> bool", "OIO|I", 0u>(
			[](TensorGraph &graph, Compute &compute, Operation op, const Tensor &dest, Flags flags) { return graph.dispatch(compute, op, dest, flags); }),
		overload<"(Compute compute, const Tensor dest, Texture src, const Slice slice) -> bool", "OOO|O", nullptr>(
			[](TensorGraph &graph, Compute &compute, const Tensor &dest, Texture &src, PyObject *slice) {
				// Capturing by reference is sound because withSlice calls the lambda before it
				// returns, while the converted arguments are still alive.
				return withSlice(slice, [&](const Slice &given) { return graph.dispatch(compute, dest, src, given); });
			}),
		overload<"(Compute compute, Texture dest, const Tensor src, const Slice slice) -> bool", "OOO|O", nullptr>(
			[](TensorGraph &graph, Compute &compute, Texture &dest, const Tensor &src, PyObject *slice) {
				// dispatch(compute, texture, tensor) leaves slice null, so the engine receives the
				// default Slice rather than a separate call without one.
				return withSlice(slice, [&](const Slice &given) { return graph.dispatch(compute, dest, src, given); });
			})),
};

// The operations, the flags and the masks.
const Constant TensorGraph_constants[] = {
	{"Clear", TensorGraph::Clear},
	{"Range", TensorGraph::Range},
	{"Copy", TensorGraph::Copy},
	{"Cat", TensorGraph::Cat},
	{"Transpose", TensorGraph::Transpose},
	{"MatMul", TensorGraph::MatMul},
	{"Mul", TensorGraph::Mul},
	{"Mad", TensorGraph::Mad},
	{"Div", TensorGraph::Div},
	{"Add", TensorGraph::Add},
	{"Conv", TensorGraph::Conv},
	{"DeConv", TensorGraph::DeConv},
	{"BatchNorm", TensorGraph::BatchNorm},
	{"BatchMad", TensorGraph::BatchMad},
	{"SoftMin", TensorGraph::SoftMin},
	{"SoftMax", TensorGraph::SoftMax},
	{"MaxPool", TensorGraph::MaxPool},
	{"AvgPool", TensorGraph::AvgPool},
	{"GELU", TensorGraph::GELU},
	{"ReLU", TensorGraph::ReLU},
	{"SiLU", TensorGraph::SiLU},
	{"Sigm", TensorGraph::Sigm},
	{"Tanh", TensorGraph::Tanh},
	{"Sin", TensorGraph::Sin},
	{"Cos", TensorGraph::Cos},
	{"Exp", TensorGraph::Exp},
	{"NumOperations", TensorGraph::NumOperations},
	{"FlagNone", TensorGraph::FlagNone},
	{"FlagSizeQuery", TensorGraph::FlagSizeQuery},
	{"FlagFormatRf32", TensorGraph::FlagFormatRf32},
	{"FlagFormatRf16", TensorGraph::FlagFormatRf16},
	{"FlagTranspose", TensorGraph::FlagTranspose},
	{"FlagWrapClamp", TensorGraph::FlagWrapClamp},
	{"FlagWrapRepeat", TensorGraph::FlagWrapRepeat},
	{"FlagReadScale", TensorGraph::FlagReadScale},
	{"FlagReadBias", TensorGraph::FlagReadBias},
	{"FlagConvert", TensorGraph::FlagConvert},
	{"FlagKernel", TensorGraph::FlagKernel},
	{"FlagGELU", TensorGraph::FlagGELU},
	{"FlagReLU", TensorGraph::FlagReLU},
	{"FlagSiLU", TensorGraph::FlagSiLU},
	{"FlagSigm", TensorGraph::FlagSigm},
	{"FlagTanh", TensorGraph::FlagTanh},
	{"FlagSin", TensorGraph::FlagSin},
	{"FlagCos", TensorGraph::FlagCos},
	{"FlagExp", TensorGraph::FlagExp},
	{"FlagFormat", TensorGraph::FlagFormat},
	{"FlagWrap", TensorGraph::FlagWrap},
	{"FlagRead", TensorGraph::FlagRead},
	{"FlagUnit", TensorGraph::FlagUnit},
	{"FlagMath", TensorGraph::FlagMath},
	{"FlagsAll", TensorGraph::FlagsAll},
	{"MaskNone", TensorGraph::MaskNone},
	{"MaskClear", TensorGraph::MaskClear},
	{"MaskRange", TensorGraph::MaskRange},
	{"MaskCopy", TensorGraph::MaskCopy},
	{"MaskCat", TensorGraph::MaskCat},
	{"MaskTranspose", TensorGraph::MaskTranspose},
	{"MaskMatMul", TensorGraph::MaskMatMul},
	{"MaskMul", TensorGraph::MaskMul},
	{"MaskMad", TensorGraph::MaskMad},
	{"MaskDiv", TensorGraph::MaskDiv},
	{"MaskAdd", TensorGraph::MaskAdd},
	{"MaskConv", TensorGraph::MaskConv},
	{"MaskDeConv", TensorGraph::MaskDeConv},
	{"MaskBatchNorm", TensorGraph::MaskBatchNorm},
	{"MaskBatchMad", TensorGraph::MaskBatchMad},
	{"MaskSoftMin", TensorGraph::MaskSoftMin},
	{"MaskSoftMax", TensorGraph::MaskSoftMax},
	{"MaskMaxPool", TensorGraph::MaskMaxPool},
	{"MaskAvgPool", TensorGraph::MaskAvgPool},
	{"MaskGELU", TensorGraph::MaskGELU},
	{"MaskReLU", TensorGraph::MaskReLU},
	{"MaskSiLU", TensorGraph::MaskSiLU},
	{"MaskSigm", TensorGraph::MaskSigm},
	{"MaskTanh", TensorGraph::MaskTanh},
	{"MaskSin", TensorGraph::MaskSin},
	{"MaskCos", TensorGraph::MaskCos},
	{"MaskExp", TensorGraph::MaskExp},
	{"MasksAll", TensorGraph::MasksAll},
};

} // namespace

} // namespace Kalvoren

// There are no getsets because the class has no accessors, which is also why its methods are a
// plain array and not a classMembers list.
KALVOREN_HANDLE_DEFINE(TensorGraph, {.init = TensorGraph_init, .methods = TensorGraph_methods, .constants = TensorGraph_constants})
