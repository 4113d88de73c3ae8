// Tensor operations recorded into a Compute: clears and ranges, copies, concatenation and
// transposition, matrix and element-wise arithmetic, convolution, normalisation, soft minimum and
// maximum, pooling and activations, and conversions between tensors and textures. create names the
// operations (masks) and flags a graph serves; a dispatch given FlagSizeQuery records nothing and
// writes into the destination the size the operation gives.
#pragma once

#include <Kalvoren/Algorithm.h>
#include <Kalvoren/math/Records.h>

namespace Kalvoren {

class KALVOREN_API TensorGraph : public HandleBase {
	KALVOREN_HANDLE_CLASS(TensorGraph)

	enum Operation : uint32_t {
		Clear = 0,
		Range,
		Copy,
		Cat,
		Transpose,
		MatMul,
		Mul,
		Mad,
		Div,
		Add,
		Conv,
		DeConv,
		BatchNorm,
		BatchMad,
		SoftMin,
		SoftMax,
		MaxPool,
		AvgPool,
		GELU,
		ReLU,
		SiLU,
		Sigm,
		Tanh,
		Sin,
		Cos,
		Exp,
		NumOperations,
	};

	enum Flags : uint32_t {
		FlagNone = 0,
		FlagSizeQuery = 1u << 0,
		FlagFormatRf32 = 1u << 1,
		FlagFormatRf16 = 1u << 2,
		FlagTranspose = 1u << 3,
		FlagWrapClamp = 1u << 4,
		FlagWrapRepeat = 1u << 5,
		FlagReadScale = 1u << 6,
		FlagReadBias = 1u << 7,
		FlagConvert = 1u << 8,
		FlagKernel = 1u << 9,
		FlagGELU = 1u << 10,
		FlagReLU = 1u << 11,
		FlagSiLU = 1u << 12,
		FlagSigm = 1u << 13,
		FlagTanh = 1u << 14,
		FlagSin = 1u << 15,
		FlagCos = 1u << 16,
		FlagExp = 1u << 17,
		FlagFormat = FlagFormatRf32 | FlagFormatRf16,
		FlagWrap = FlagWrapClamp | FlagWrapRepeat,
		FlagRead = FlagReadScale | FlagReadBias,
		FlagUnit = FlagGELU | FlagReLU | FlagSiLU,
		FlagMath = FlagSigm | FlagTanh | FlagSin | FlagCos | FlagExp,
		FlagsAll = FlagFormat | FlagTranspose | FlagWrap | FlagRead | FlagConvert | FlagKernel | FlagUnit | FlagMath,
	};

	enum Masks : uint32_t {
		MaskNone = 0,
		MaskClear = 1u << Clear,
		MaskRange = 1u << Range,
		MaskCopy = 1u << Copy,
		MaskCat = 1u << Cat,
		MaskTranspose = 1u << Transpose,
		MaskMatMul = 1u << MatMul,
		MaskMul = 1u << Mul,
		MaskMad = 1u << Mad,
		MaskDiv = 1u << Div,
		MaskAdd = 1u << Add,
		MaskConv = 1u << Conv,
		MaskDeConv = 1u << DeConv,
		MaskBatchNorm = 1u << BatchNorm,
		MaskBatchMad = 1u << BatchMad,
		MaskSoftMin = 1u << SoftMin,
		MaskSoftMax = 1u << SoftMax,
		MaskMaxPool = 1u << MaxPool,
		MaskAvgPool = 1u << AvgPool,
		MaskGELU = 1u << GELU,
		MaskReLU = 1u << ReLU,
		MaskSiLU = 1u << SiLU,
		MaskSigm = 1u << Sigm,
		MaskTanh = 1u << Tanh,
		MaskSin = 1u << Sin,
		MaskCos = 1u << Cos,
		MaskExp = 1u << Exp,
		MasksAll = (1u << NumOperations) - 1,
	};

	void clear();
	bool isCreated() const;

	bool create(const Device &device, Flags flags = FlagsAll, Masks masks = MasksAll, Async *async = nullptr);

	// An operation of three, two, one or no source tensors; the destination is written back by a
	// size query.
	bool dispatch(Compute &compute, Operation op, Tensor &dest, const Tensor &src_0, const Tensor &src_1, const Tensor &src_2, Flags flags = FlagNone) const;
	bool dispatch(Compute &compute, Operation op, Tensor &dest, const Tensor &src_0, const Tensor &src_1, Flags flags = FlagNone) const;
	bool dispatch(Compute &compute, Operation op, Tensor &dest, const Tensor &src_0, Flags flags = FlagNone) const;
	bool dispatch(Compute &compute, Operation op, const Tensor &dest, Flags flags = FlagNone) const;

	// Conversions between a tensor and a region or the whole of a texture slice (FlagConvert).
	bool dispatch(Compute &compute, const Tensor &dest, Texture &src, const Region &region, const Slice &slice = Slice()) const;
	bool dispatch(Compute &compute, Texture &dest, const Tensor &src, const Region &region, const Slice &slice = Slice()) const;
	bool dispatch(Compute &compute, const Tensor &dest, Texture &src, const Slice &slice = Slice()) const;
	bool dispatch(Compute &compute, Texture &dest, const Tensor &src, const Slice &slice = Slice()) const;
};

inline TensorGraph::Flags operator|(TensorGraph::Flags a, TensorGraph::Flags b) { return TensorGraph::Flags(uint32_t(a) | uint32_t(b)); }
inline TensorGraph::Masks operator|(TensorGraph::Masks a, TensorGraph::Masks b) { return TensorGraph::Masks(uint32_t(a) | uint32_t(b)); }

} // namespace Kalvoren
