// The engine's callable object: what every engine operation that takes a callback stores.
//
// A Function<R(A1, ..., An)> (n up to 8) is empty, calls a plain function pointer, or owns a
// heap Lambda that wraps any other callable object. The module and the engine library both
// compile this header, so a Function built on one side is copied, called and destroyed by the
// other: the object layout and the order of the Lambda's virtual operations are fixed.
//
// Layout: a reserved word, the function pointer, the lambda pointer, then eight argument slots:
// slot i holds an Ai, the slots after the last argument hold placeholders. Slots start zeroed
// (engine objects default-constructed) and keep what setArgument stores; a call that gives only
// the leading arguments takes the rest from the slots, so a caller can bind a context object as
// a trailing argument that the callee never sees.
//
// A holder that may hold an empty Function tests it before calling; calling one anyway returns
// the default result (false, nothing, an empty string) instead of jumping to null.
#pragma once

#include <Kalvoren/Base.h>

#include <cstddef>
#include <new>
#include <tuple>
#include <type_traits>
#include <utility>

namespace Kalvoren {

// The value of an unused argument position.
struct FunctionPlaceholder {};

template <class Signature> class Function;

namespace FunctionDetail {

inline constexpr size_t MaxArguments = 8;

// The type at an argument position: the declared argument, or the placeholder past the last one.
template <size_t Index, class... Types> struct Position {
	using Type = FunctionPlaceholder;
};
template <class First, class... Rest> struct Position<0, First, Rest...> {
	using Type = First;
};
template <size_t Index, class First, class... Rest> struct Position<Index, First, Rest...> : Position<Index - 1, Rest...> {};

// The eight slots in argument order, so that they are also destroyed in reverse argument order.
template <size_t Count, class... Types> struct Slots;
template <class... Types> struct Slots<0, Types...> {};
template <size_t Count, class... Types> struct Slots {
	using Type = typename Position<MaxArguments - Count, Types...>::Type;
	Type value{};
	Slots<Count - 1, Types...> rest;

	template <size_t Index> auto &get() {
		if constexpr(Index == MaxArguments - Count) return value;
		else return rest.template get<Index>();
	}
	template <size_t Index> const auto &get() const {
		if constexpr(Index == MaxArguments - Count) return value;
		else return rest.template get<Index>();
	}
};

// Whether the given leading arguments convert to the declared ones.
template <class Given, class Declared> struct Leading;
template <class... Given, class... Declared> struct Leading<std::tuple<Given...>, std::tuple<Declared...>> {
	template <size_t... Index> static constexpr bool test(std::index_sequence<Index...>) {
		return (std::is_convertible_v<Given, std::tuple_element_t<Index, std::tuple<Declared...>>> && ...);
	}
	static constexpr bool value = sizeof...(Given) <= sizeof...(Declared) && test(std::index_sequence_for<Given...>());
};

template <class Type> Type defaultResult() {
	if constexpr(!std::is_void_v<Type>) return Type();
}

} // namespace FunctionDetail

// The eight argument positions of a call, written once for every place that lists them.
#define KALVOREN_FUNCTION_PARAMETERS \
	Argument<0> a0, Argument<1> a1, Argument<2> a2, Argument<3> a3, Argument<4> a4, Argument<5> a5, Argument<6> a6, Argument<7> a7
#define KALVOREN_FUNCTION_ARGUMENTS \
	std::move(a0), std::move(a1), std::move(a2), std::move(a3), std::move(a4), std::move(a5), std::move(a6), std::move(a7)

template <class R, class... Args> class Function<R(Args...)> {
public:
	static constexpr size_t Size = sizeof...(Args);
	static_assert(Size <= FunctionDetail::MaxArguments, "a Function takes at most eight arguments");
	static_assert((!std::is_reference_v<Args> && ...), "Function arguments travel by value");

	using Result = R;
	using Pointer = R (*)(Args...);
	using Placeholder = FunctionPlaceholder;
	template <size_t Index> using Argument = typename FunctionDetail::Position<Index, Args...>::Type;

	// The heap part of a wrapping Function. Virtual operations in this order: the destructor,
	// invoke, clone.
	struct LambdaBase {
		explicit LambdaBase(const void *source) noexcept : source(source) {}
		LambdaBase(const LambdaBase &) = delete;
		LambdaBase &operator=(const LambdaBase &) = delete;
		virtual ~LambdaBase() {}

		// The declared arguments by value, then the placeholders of the unused positions.
		virtual R invoke(KALVOREN_FUNCTION_PARAMETERS) = 0;
		virtual LambdaBase *clone() const = 0;

		// The callable object the first lambda of a chain of clones was built from; the address of
		// a temporary, kept for the engine's bookkeeping and never dereferenced.
		const void *source;
	};

	template <class Callable> struct Lambda final : LambdaBase {
		Lambda(const Callable &callable, const void *source) : LambdaBase(source), callable(callable) {}

		R invoke(KALVOREN_FUNCTION_PARAMETERS) override {
			return call(std::make_index_sequence<Size>(), std::forward_as_tuple(KALVOREN_FUNCTION_ARGUMENTS));
		}
		LambdaBase *clone() const override { return new(std::nothrow) Lambda(callable, this->source); }

		Callable callable;

	private:
		// The declared arguments only: a wrapped Function fills the rest from its own slots.
		template <size_t... Index, class Tuple> R call(std::index_sequence<Index...>, Tuple &&arguments) {
			return callable(std::get<Index>(std::move(arguments))...);
		}
	};

	// What the template constructor and assignment wrap: any callable object taking the declared
	// arguments, other than a Function of this signature and its plain function pointer.
	template <class Callable>
	static constexpr bool wraps = std::conjunction_v<std::negation<std::is_same<std::decay_t<Callable>, Function>>,
		std::negation<std::is_same<std::decay_t<Callable>, Pointer>>, std::is_invocable_r<R, std::decay_t<Callable> &, Args...>>;

	Function() noexcept = default;

	Function(Pointer function) noexcept : function(function) {}

	template <class Callable>
		requires wraps<Callable>
	Function(Callable callable) {
		// Made after the slots; an allocation the system refuses leaves the Function empty, so no
		// exception leaves an engine call.
		lambda = new(std::nothrow) Lambda<Callable>(callable, &callable);
	}

	// Copies never share a lambda: the copy owns a clone.
	Function(const Function &other) : reserved(other.reserved), function(other.function), slots(other.slots) {
		if(other.lambda != nullptr) lambda = other.lambda->clone();
	}

	Function(Function &&other) noexcept
		: reserved(std::exchange(other.reserved, nullptr)), function(std::exchange(other.function, nullptr)),
		  lambda(std::exchange(other.lambda, nullptr)), slots(std::move(other.slots)) {}

	~Function() { delete lambda; }

	Function &operator=(const Function &other) {
		if(this != &other) {
			slots = other.slots;
			LambdaBase *copy = (other.lambda != nullptr) ? other.lambda->clone() : nullptr;
			delete lambda;
			lambda = copy;
			reserved = other.reserved;
			function = other.function;
		}
		return *this;
	}

	Function &operator=(Function &&other) noexcept {
		if(this != &other) {
			delete lambda;
			reserved = std::exchange(other.reserved, nullptr);
			function = std::exchange(other.function, nullptr);
			lambda = std::exchange(other.lambda, nullptr);
			slots = std::move(other.slots);
		}
		return *this;
	}

	// Replaces what the Function calls; the argument slots keep their values.
	template <class Callable>
		requires wraps<Callable>
	Function &operator=(Callable callable) {
		reserved = nullptr;
		function = nullptr;
		delete std::exchange(lambda, nullptr);
		lambda = new(std::nothrow) Lambda<Callable>(callable, &callable);
		return *this;
	}

	bool empty() const noexcept { return function == nullptr && lambda == nullptr; }
	explicit operator bool() const noexcept { return !empty(); }

	Pointer getFunction() const noexcept { return function; }
	LambdaBase *getLambda() const noexcept { return lambda; }

	template <size_t Index>
		requires(Index < Size)
	const Argument<Index> &getArgument() const noexcept {
		return slots.template get<Index>();
	}
	template <size_t Index>
		requires(Index < Size)
	void setArgument(Argument<Index> value) {
		slots.template get<Index>() = std::move(value);
	}

	// The call with every declared argument.
	R operator()(Args... args) const { return callWith(std::forward_as_tuple(std::move(args)...)); }

	// The call with the leading arguments only: the others come from the slots.
	template <class... Given>
		requires(sizeof...(Given) < Size && FunctionDetail::Leading<std::tuple<Given...>, std::tuple<Args...>>::value)
	R operator()(Given &&...given) const {
		return callWith(std::forward_as_tuple(std::forward<Given>(given)...));
	}

	// The full call: every position, placeholders included.
	R operator()(KALVOREN_FUNCTION_PARAMETERS) const
		requires(Size < FunctionDetail::MaxArguments)
	{
		return dispatch(KALVOREN_FUNCTION_ARGUMENTS);
	}

private:
	template <class Tuple> R callWith(Tuple &&given) const {
		return callWith(std::forward<Tuple>(given), std::make_index_sequence<FunctionDetail::MaxArguments>());
	}
	template <class Tuple, size_t... Index> R callWith(Tuple &&given, std::index_sequence<Index...>) const {
		return dispatch(position<Index>(given)...);
	}
	template <size_t Index, class Tuple> Argument<Index> position(Tuple &given) const {
		if constexpr(Index < std::tuple_size_v<Tuple>) return std::get<Index>(std::move(given));
		else return slots.template get<Index>();
	}

	R dispatch(KALVOREN_FUNCTION_PARAMETERS) const {
		if(lambda != nullptr) return lambda->invoke(KALVOREN_FUNCTION_ARGUMENTS);
		if(function == nullptr) return FunctionDetail::defaultResult<R>();
		return callPointer(std::make_index_sequence<Size>(), std::forward_as_tuple(KALVOREN_FUNCTION_ARGUMENTS));
	}
	template <size_t... Index, class Tuple> R callPointer(std::index_sequence<Index...>, Tuple &&arguments) const {
		return function(std::get<Index>(std::move(arguments))...);
	}

	// Zero in every Function the module builds; the engine library may give it a use.
	void *reserved = nullptr;
	Pointer function = nullptr;
	LambdaBase *lambda = nullptr;
	FunctionDetail::Slots<FunctionDetail::MaxArguments, Args...> slots;
};

#undef KALVOREN_FUNCTION_PARAMETERS
#undef KALVOREN_FUNCTION_ARGUMENTS

} // namespace Kalvoren
