/*
 * Builds the Python types of the fused views from one template and fourteen rows of text and small
 * calls. A row takes its signature strings from FusedTexts and adds count and member, which
 * forward to the engine methods that are named differently for each kind. FusedView joins a view
 * class with its row into a constant member table and a constructor, and the
 * KALVOREN_HANDLE_DEFINE lines at the end hand both to the Python type. Construction from a Python
 * list runs through FusedListForm, which converts every item before the view is made. A further
 * kind needs a row, an alias and a define line here.
 */
#include "backends/Fused.h"

namespace Kalvoren {

namespace {

// The list form of a fused view's constructor, "(Array<Buffer> buffers, bool owner)" (the keywords
// are its parameter names): a list or tuple of objects of the kind's family, each item converted as
// an argument of the kind; an item that is not ends the call with the conversion's error, named
// after the last item that failed, and the engine is not called.
template <class View, FixedString Line> struct FusedListForm {
	using Kind = typename View::Generic;
	using Units = WrapperDetail::Units<"O|i">;
	// From here to run, the struct has the shape that viewConstructor expects of a constructor
	// form; elsewhere that argument is the result of overload. The text is the row's list_line.
	static constexpr const char *line = Line.text;
	static constexpr bool tried = true;
	static constexpr bool takes_arguments = true;
	static constexpr bool has_result = false;
	// A constructor form has no receiver to convert, whichever way WithReceiver is set, which is
	// why run leaves its first parameter unnamed.
	template <bool WithReceiver> using Receiver = void;
	// The keywords are cut from the signature text, so they cannot drift from it. For
	// "(Array<Buffer> buffers, bool owner)" they are buffers and owner, one for each of the two
	// units in "O|i".
	static constexpr auto names = WrapperDetail::lineNames<Line, decltype(Units::list), Units::count>(Units::list);

	// Rejected means that the arguments do not have this form's shape, and nothing has been built.
	// Taken means that they do, and it is returned even when an item fails, with the failure
	// reported through sink. So a call with the number 5 is Rejected, while a call with [buffer,
	// 7] is Taken and ends in an error about 7.
	template <bool WithReceiver, class Sink> static WrapperDetail::Outcome run(auto, const PyArguments *args, Sink &&sink) {
		char **keywords = WrapperDetail::KeywordArray<names, std::make_index_sequence<Units::count>>::list;
		PyObject *list = nullptr;
		// An int and not a bool, because the unit "i" writes an int; 0 is the default for the
		// optional argument.
		int owner = 0;
		PyObject *given[2];
		// The 2 and the 1 are the most and the fewest arguments, the same split as in "O|i". They,
		// the size of given and the Units string have to change together. A null args is turned
		// away before it is dereferenced.
		if(args == nullptr || !pyGatherArguments(*args, keywords, 2, 1, given)) return WrapperDetail::Outcome::Rejected;
		// The order matters: the first conversion fills list, and only then can isPYArray look at
		// it. The test for a sequence comes last and still gives Rejected, since an object of
		// another type does not fit this form at all.
		if(!WrapperDetail::convertUnit<'O'>(given[0], &list) || !WrapperDetail::convertUnit<'i'>(given[1], &owner) || !isPYArray(list)) {
			return WrapperDetail::Outcome::Rejected;
		}
		Array<Kind> members;
		bool failed = false;
		// An empty list skips the loop, leaves failed unset and still reaches the engine, with no
		// members.
		uint32_t size = pyArray_size(list);
		for(uint32_t i = 0; i < size; i++) {
			PyObject *item = pyArray_get(list, i);
			// an item that fails replaces the error of an earlier one
			Kind *member = nullptr;
			// The type test comes first, because self is meant for objects of the family. For one
			// that is not initialized, the pending error of an earlier item is cleared before self
			// is asked, and the null test below decides whether the item counts as failed.
			if(PyType<Kind>::check(item)) {
				if(!PyType<Kind>::initialized(item)) PyErr_Clear();
				member = PyType<Kind>::self(item);
			} else {
				// Cleared first so that the new error is raised with none pending.
				PyErr_Clear();
				pyConversionError(item, HandleClass<Kind>::name);
			}
			// The loop goes on after a failure so that later bad items can still report. With
			// [buffer, 1, "x"] the 1 raises an error and "x" then replaces it. A good item after a
			// bad one is neither stored nor able to reset failed.
			if(member == nullptr) {
				failed = true;
			} else if(!failed) {
				members.append(*member);
				// A failed append shows only in the size. As long as nothing has failed, every
				// earlier item added exactly one member, so after the item at index 2 the size
				// must be 3; any other value is reported as a MemoryError.
				if(members.size() != i + 1) {
					PyErr_NoMemory();
					failed = true;
				}
			}
		}
		if(failed) {
			sink.fail();
		} else {
			// The view is built inside the callable, so the engine's constructor runs under the
			// control of sink. The lambda holds references to members and owner, so it must be
			// called before run returns. Any owner other than 0 counts as true.
			sink([&] { return View(members, owner != 0); });
		}
		return WrapperDetail::Outcome::Taken;
	}
};

// What a fused view writes out: the heads of its member accessor and mask setter, the accessor's
// three lines, the count's name and property, and the list form's line.
template <FixedString MemberHead, FixedString ConstMemberLine, FixedString MemberLine, FixedString UpcastLine, FixedString SetMaskHead,
	FixedString CountName, FixedString CountProperty, FixedString ListLine>
struct FusedTexts {
	// The texts are kept as constants because FusedView passes them on as template arguments. All
	// eight parameters are FixedString, so the compiler accepts them in any order and a row has to
	// keep this one by hand.
	static constexpr auto member_head = MemberHead;
	static constexpr auto const_member_line = ConstMemberLine;
	static constexpr auto member_line = MemberLine;
	static constexpr auto upcast_line = UpcastLine;
	static constexpr auto set_mask_head = SetMaskHead;
	// A bare name such as "getNumBuffers", since accessor takes it without the class, while the
	// two heads above are qualified as in "FUBuffer::setMask".
	static constexpr auto count_name = CountName;
	static constexpr auto count_property = CountProperty;
	static constexpr auto list_line = ListLine;
};

// One fused view from its row: the list form of its constructor, the mask, the member count, and
// the member at an index under the upcast's name. The upcast's entry takes both: with an index the
// member, without one the generic object. The table also holds the index forms as their own entry
// after the count, where the interpreter never looks them up, since the name is taken.
template <class View, class Row> struct FusedView {
	using Kind = typename View::Generic;

	// Checks the index against the current count before the engine sees it. With three members, 2
	// is the last valid index and 3 raises an IndexError that ends in "index 3 is out of range (3
	// members)"; with no members every index raises it. Null is returned with the error set.
	static PyObject *member(View &view, uint32_t index) {
		uint32_t count = Row::count(view);
		if(index >= count) {
			PyErr_Format(PyExc_IndexError, "%s(): index %u is out of range (%u members)", Row::member_head.text, index, count);
			return nullptr;
		}
		// The row returns the kind by value, and make wraps it as an object of the generic type.
		return PyType<Kind>::make(Row::member(view, index));
	}
	static constexpr auto upcast = overload<Row::upcast_line>([](View &view) { return FamilyUpcast<Kind>::call(view); });
	static constexpr auto const_member = overload<Row::const_member_line, "I">([](View &view, uint32_t index) { return member(view, index); });
	// In C++ the two indexed accessors differ in constness, which a Python call cannot express.
	// const_member therefore does the work for both, and this entry adds its signature text
	// without a function.
	static constexpr auto plain_member = errorLine<Row::member_line>();

	// The first entry is the one that callers reach, and the arguments pick the overload:
	// getBuffer(1) goes to const_member and getBuffer() to upcast. The mask goes to the engine
	// exactly as it was given.
	static inline constexpr auto members = classMembers(method<Row::member_head>(const_member, plain_member, upcast),
		method<Row::set_mask_head>(overload<"(uint32_t mask) -> void", "I">([](View &view, uint32_t mask) { view.setMask(mask); })),
		accessor<"getMask", "(void) -> uint32_t", "mask">([](View &view) { return view.getMask(); }),
		accessor<Row::count_name, "(void) -> uint32_t", Row::count_property>([](View &view) { return Row::count(view); }),
		method<Row::member_head>(const_member, plain_member));
	// FusedListForm has no data and only static members, so the object passed here serves to carry
	// its type.
	static constexpr initproc init() { return viewConstructor<View>(FusedListForm<View, Row::list_line>{}); }
};

// the rows
struct FUBufferRow : FusedTexts<"FUBuffer::getBuffer", "(uint32_t index) -> const Buffer", "(uint32_t index) -> Buffer", "(void) -> Buffer",
						 "FUBuffer::setMask", "getNumBuffers", "num_buffers", "(Array<Buffer> buffers, bool owner)"> {
	// The count is asked of the engine on every call and not kept, and both the range check in
	// FusedView::member and the num_buffers property go through it.
	static uint32_t count(const FUBuffer &view) { return view.getNumBuffers(); }
	// The view is not const here, so the call resolves to the accessor that returns a plain
	// Buffer. The index has already been checked by FusedView::member, the only caller.
	static Buffer member(FUBuffer &view, uint32_t index) { return view.getBuffer(index); }
};
// As in each row, the texts are the member head, the const, plain and upcast lines, the mask head,
// the count's name and property, and the list line.
struct FUCommandRow : FusedTexts<"FUCommand::getCommand", "(uint32_t index) -> const Command", "(uint32_t index) -> Command", "(void) -> Command",
						  "FUCommand::setMask", "getNumCommands", "num_commands", "(Array<Command> commands, bool owner)"> {
	static uint32_t count(const FUCommand &view) { return view.getNumCommands(); }
	static Command member(FUCommand &view, uint32_t index) { return view.getCommand(index); }
};
struct FUComputeRow : FusedTexts<"FUCompute::getCompute", "(uint32_t index) -> const Compute", "(uint32_t index) -> Compute", "(void) -> Compute",
						  "FUCompute::setMask", "getNumComputes", "num_computes", "(Array<Compute> computes, bool owner)"> {
	static uint32_t count(const FUCompute &view) { return view.getNumComputes(); }
	static Compute member(FUCompute &view, uint32_t index) { return view.getCompute(index); }
};
struct FUDeviceRow : FusedTexts<"FUDevice::getDevice", "(uint32_t index) -> const Device", "(uint32_t index) -> Device", "(void) -> Device",
						 "FUDevice::setMask", "getNumDevices", "num_devices", "(Array<Device> devices, bool owner)"> {
	static uint32_t count(const FUDevice &view) { return view.getNumDevices(); }
	static Device member(FUDevice &view, uint32_t index) { return view.getDevice(index); }
};
struct FUFenceRow : FusedTexts<"FUFence::getFence", "(uint32_t index) -> const Fence", "(uint32_t index) -> Fence", "(void) -> Fence",
						"FUFence::setMask", "getNumFences", "num_fences", "(Array<Fence> fences, bool owner)"> {
	static uint32_t count(const FUFence &view) { return view.getNumFences(); }
	static Fence member(FUFence &view, uint32_t index) { return view.getFence(index); }
};
struct FUKernelRow : FusedTexts<"FUKernel::getKernel", "(uint32_t index) -> const Kernel", "(uint32_t index) -> Kernel", "(void) -> Kernel",
						 "FUKernel::setMask", "getNumKernels", "num_kernels", "(Array<Kernel> kernels, bool owner)"> {
	static uint32_t count(const FUKernel &view) { return view.getNumKernels(); }
	static Kernel member(FUKernel &view, uint32_t index) { return view.getKernel(index); }
};
struct FUPipelineRow : FusedTexts<"FUPipeline::getPipeline", "(uint32_t index) -> const Pipeline", "(uint32_t index) -> Pipeline", "(void) -> Pipeline",
						   "FUPipeline::setMask", "getNumPipelines", "num_pipelines", "(Array<Pipeline> pipelines, bool owner)"> {
	static uint32_t count(const FUPipeline &view) { return view.getNumPipelines(); }
	static Pipeline member(FUPipeline &view, uint32_t index) { return view.getPipeline(index); }
};
// The plural is irregular here, getNumQueries and num_queries, which shows why a row spells its
// names out in full and does not derive them from the kind.
struct FUQueryRow : FusedTexts<"FUQuery::getQuery", "(uint32_t index) -> const Query", "(uint32_t index) -> Query", "(void) -> Query",
						"FUQuery::setMask", "getNumQueries", "num_queries", "(Array<Query> queries, bool owner)"> {
	static uint32_t count(const FUQuery &view) { return view.getNumQueries(); }
	static Query member(FUQuery &view, uint32_t index) { return view.getQuery(index); }
};
struct FUSamplerRow : FusedTexts<"FUSampler::getSampler", "(uint32_t index) -> const Sampler", "(uint32_t index) -> Sampler", "(void) -> Sampler",
						  "FUSampler::setMask", "getNumSamplers", "num_samplers", "(Array<Sampler> samplers, bool owner)"> {
	static uint32_t count(const FUSampler &view) { return view.getNumSamplers(); }
	static Sampler member(FUSampler &view, uint32_t index) { return view.getSampler(index); }
};
struct FUShaderRow : FusedTexts<"FUShader::getShader", "(uint32_t index) -> const Shader", "(uint32_t index) -> Shader", "(void) -> Shader",
						 "FUShader::setMask", "getNumShaders", "num_shaders", "(Array<Shader> shaders, bool owner)"> {
	static uint32_t count(const FUShader &view) { return view.getNumShaders(); }
	static Shader member(FUShader &view, uint32_t index) { return view.getShader(index); }
};
struct FUTargetRow : FusedTexts<"FUTarget::getTarget", "(uint32_t index) -> const Target", "(uint32_t index) -> Target", "(void) -> Target",
						 "FUTarget::setMask", "getNumTargets", "num_targets", "(Array<Target> targets, bool owner)"> {
	static uint32_t count(const FUTarget &view) { return view.getNumTargets(); }
	static Target member(FUTarget &view, uint32_t index) { return view.getTarget(index); }
};
struct FUTextureRow : FusedTexts<"FUTexture::getTexture", "(uint32_t index) -> const Texture", "(uint32_t index) -> Texture", "(void) -> Texture",
						  "FUTexture::setMask", "getNumTextures", "num_textures", "(Array<Texture> textures, bool owner)"> {
	static uint32_t count(const FUTexture &view) { return view.getNumTextures(); }
	static Texture member(FUTexture &view, uint32_t index) { return view.getTexture(index); }
};
struct FUTracingRow : FusedTexts<"FUTracing::getTracing", "(uint32_t index) -> const Tracing", "(uint32_t index) -> Tracing", "(void) -> Tracing",
						  "FUTracing::setMask", "getNumTracings", "num_tracings", "(Array<Tracing> tracings, bool owner)"> {
	static uint32_t count(const FUTracing &view) { return view.getNumTracings(); }
	static Tracing member(FUTracing &view, uint32_t index) { return view.getTracing(index); }
};
// The result type in these lines is text for the signature; the type that is really returned comes
// from member below and from the view's Generic.
struct FUTraversalRow : FusedTexts<"FUTraversal::getTraversal", "(uint32_t index) -> const Traversal", "(uint32_t index) -> Traversal",
							"(void) -> Traversal", "FUTraversal::setMask", "getNumTraversals", "num_traversals", "(Array<Traversal> traversals, bool owner)"> {
	static uint32_t count(const FUTraversal &view) { return view.getNumTraversals(); }
	static Traversal member(FUTraversal &view, uint32_t index) { return view.getTraversal(index); }
};

using FUBufferView = FusedView<FUBuffer, FUBufferRow>;
using FUCommandView = FusedView<FUCommand, FUCommandRow>;
using FUComputeView = FusedView<FUCompute, FUComputeRow>;
using FUDeviceView = FusedView<FUDevice, FUDeviceRow>;
using FUFenceView = FusedView<FUFence, FUFenceRow>;
using FUKernelView = FusedView<FUKernel, FUKernelRow>;
using FUPipelineView = FusedView<FUPipeline, FUPipelineRow>;
using FUQueryView = FusedView<FUQuery, FUQueryRow>;
using FUSamplerView = FusedView<FUSampler, FUSamplerRow>;
using FUShaderView = FusedView<FUShader, FUShaderRow>;
using FUTargetView = FusedView<FUTarget, FUTargetRow>;
using FUTextureView = FusedView<FUTexture, FUTextureRow>;
using FUTracingView = FusedView<FUTracing, FUTracingRow>;
using FUTraversalView = FusedView<FUTraversal, FUTraversalRow>;

} // namespace

} // namespace Kalvoren

// The view aliases are used here without Kalvoren:: although the namespace is closed, so the macro
// has to supply that scope. members is a static constant, so the method and property tables given
// to the type stay valid for the whole run.
KALVOREN_HANDLE_DEFINE(FUBuffer, {.init = FUBufferView::init(), .methods = FUBufferView::members.methods, .getsets = FUBufferView::members.getsets})
KALVOREN_HANDLE_DEFINE(FUCommand, {.init = FUCommandView::init(), .methods = FUCommandView::members.methods, .getsets = FUCommandView::members.getsets})
KALVOREN_HANDLE_DEFINE(FUCompute, {.init = FUComputeView::init(), .methods = FUComputeView::members.methods, .getsets = FUComputeView::members.getsets})
KALVOREN_HANDLE_DEFINE(FUDevice, {.init = FUDeviceView::init(), .methods = FUDeviceView::members.methods, .getsets = FUDeviceView::members.getsets})
KALVOREN_HANDLE_DEFINE(FUFence, {.init = FUFenceView::init(), .methods = FUFenceView::members.methods, .getsets = FUFenceView::members.getsets})
KALVOREN_HANDLE_DEFINE(FUKernel, {.init = FUKernelView::init(), .methods = FUKernelView::members.methods, .getsets = FUKernelView::members.getsets})
KALVOREN_HANDLE_DEFINE(FUPipeline, {.init = FUPipelineView::init(), .methods = FUPipelineView::members.methods, .getsets = FUPipelineView::members.getsets})
KALVOREN_HANDLE_DEFINE(FUQuery, {.init = FUQueryView::init(), .methods = FUQueryView::members.methods, .getsets = FUQueryView::members.getsets})
KALVOREN_HANDLE_DEFINE(FUSampler, {.init = FUSamplerView::init(), .methods = FUSamplerView::members.methods, .getsets = FUSamplerView::members.getsets})
KALVOREN_HANDLE_DEFINE(FUShader, {.init = FUShaderView::init(), .methods = FUShaderView::members.methods, .getsets = FUShaderView::members.getsets})
KALVOREN_HANDLE_DEFINE(FUTarget, {.init = FUTargetView::init(), .methods = FUTargetView::members.methods, .getsets = FUTargetView::members.getsets})
KALVOREN_HANDLE_DEFINE(FUTexture, {.init = FUTextureView::init(), .methods = FUTextureView::members.methods, .getsets = FUTextureView::members.getsets})
KALVOREN_HANDLE_DEFINE(FUTracing, {.init = FUTracingView::init(), .methods = FUTracingView::members.methods, .getsets = FUTracingView::members.getsets})
KALVOREN_HANDLE_DEFINE(FUTraversal,
	{.init = FUTraversalView::init(), .methods = FUTraversalView::members.methods, .getsets = FUTraversalView::members.getsets})
