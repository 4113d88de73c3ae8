// SPIRV-Cross, which reads compiled shaders and translates them to GLSL, HLSL and MSL.
#pragma once

#include "libraries/Library.h"

#include <spirv_cross/spirv_cross_c.h>

namespace Kalvoren {

// Table of the SPIRV-Cross C functions in use, each typed by decltype so that it keeps the
// library's exact signature. The leading :: picks the library's function over the member of the
// same name. A translation runs from context to parsed SPIR-V to compiler to options to compile.
struct SPIRVCrossLibrary {
	static constexpr LibraryName Name = {"SPIRVCross", "SPIRV-Cross"};
	static const SPIRVCrossLibrary table;

	decltype(&::spvc_compiler_compile) spvc_compiler_compile = &::spvc_compiler_compile;
	decltype(&::spvc_compiler_create_compiler_options) spvc_compiler_create_compiler_options = &::spvc_compiler_create_compiler_options;
	decltype(&::spvc_compiler_get_entry_points) spvc_compiler_get_entry_points = &::spvc_compiler_get_entry_points;
	// Options made or changed for a compiler take effect only once installed, so this comes before
	// the compile.
	decltype(&::spvc_compiler_install_compiler_options) spvc_compiler_install_compiler_options = &::spvc_compiler_install_compiler_options;
	decltype(&::spvc_compiler_options_set_bool) spvc_compiler_options_set_bool = &::spvc_compiler_options_set_bool;
	decltype(&::spvc_compiler_options_set_uint) spvc_compiler_options_set_uint = &::spvc_compiler_options_set_uint;
	decltype(&::spvc_context_create) spvc_context_create = &::spvc_context_create;
	decltype(&::spvc_context_create_compiler) spvc_context_create_compiler = &::spvc_context_create_compiler;
	// Frees what the context owns, its compilers and the text of a compile included, so copy that
	// text first.
	decltype(&::spvc_context_destroy) spvc_context_destroy = &::spvc_context_destroy;
	decltype(&::spvc_context_parse_spirv) spvc_context_parse_spirv = &::spvc_context_parse_spirv;
};

} // namespace Kalvoren
