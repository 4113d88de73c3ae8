"""The C interface as a whole: the functions the library exports, and what its sources and the
sample's may include and link."""
import os
import pathlib
import re
import subprocess

ROOT = pathlib.Path(os.environ["KALVOREN_SOURCE_DIR"])

# The functions the sample imports, by class.
IMPORTED = """
kvApp_create kvApp_delete kvApp_getBuildInfo kvApp_getDevice kvApp_getHeight kvApp_getPlatform kvApp_getWidth kvApp_new
kvBlob_delete kvBlob_new_s kvStream_readString_br kvStream_seek kvStream_writeString_s kvString_delete kvString_get_c
kvLog_print_LLs kvTime_seconds
kvImage_create2D_FuIF kvImage_delete kvImage_new kvImage_save_csIFu
kvImageSampler_delete kvImageSampler_new_IcS kvImageSampler_set2D
kvMesh_createBounds_A kvMesh_delete kvMesh_new
kvMeshIndices_delete kvMeshIndices_new_MITFus kvMeshIndices_set_uuuuu
kvMeshAttribute_delete kvMeshAttribute_getPtr_u kvMeshAttribute_new_MATFuu kvMeshAttribute_packAttributes
kvMeshGeometry_addAttribute_MAMIb kvMeshGeometry_delete kvMeshGeometry_new_Ms kvMeshGeometry_setBoundBox
kvMeshModel_create_cDcPcMMMF kvMeshModel_delete kvMeshModel_draw_cC kvMeshModel_new kvMeshModel_setBuffers
kvDevice_check kvDevice_copyPtr kvDevice_createCommand_cT kvDevice_createPipeline_c kvDevice_createSampler_cSFSWMu
kvDevice_createTarget_cW kvDevice_createTexture_ccITFA kvDevice_delete kvDevice_getFeatures kvDevice_getName
kvDevice_isValidPtr kvDevice_new_W kvDevice_setTexture_cTcI
kvTarget_begin kvTarget_delete kvTarget_end kvTarget_isOwnerPtr kvTarget_isValidPtr
kvCommand_delete kvCommand_drawElements kvCommand_isOwnerPtr kvCommand_setIndexData kvCommand_setPipeline
kvCommand_setSampler kvCommand_setTexture_uT kvCommand_setUniformData kvCommand_setVertexData
kvPipeline_addAttribute kvPipeline_create kvPipeline_createShaderGLSL_STss kvPipeline_delete kvPipeline_isOwnerPtr
kvPipeline_loadShaderGLSL_STss kvPipeline_setColorFormat_uF kvPipeline_setDepthFormat kvPipeline_setDepthFunc
kvPipeline_setDepthMask kvPipeline_setSamplerMask kvPipeline_setTextureMask kvPipeline_setUniformMask
kvSampler_delete kvSampler_isOwnerPtr kvSampler_isValidPtr kvTexture_delete kvTexture_isOwnerPtr kvTexture_isValidPtr
kvWindow_copyPtr kvWindow_create_sWF kvWindow_delete kvWindow_finish kvWindow_getColorFormat kvWindow_getDepthFormat
kvWindow_getHeight kvWindow_getMouseButtons kvWindow_getMouseX kvWindow_getMouseY kvWindow_getPlatformName
kvWindow_getWidth kvWindow_grab kvWindow_isValidPtr kvWindow_new_Pu kvWindow_present kvWindow_render kvWindow_run
kvWindow_setCloseClickedCallback kvWindow_setHidden kvWindow_setKeyboardPressedCallback kvWindow_setSize kvWindow_stop
kvWindow_update
kvCanvas_create_cDcTu kvCanvas_delete kvCanvas_draw_CcT kvCanvas_getScale kvCanvas_new
kvControl_delete kvControl_getHeight kvControl_getPositionX kvControl_getPositionY kvControl_getWidth
kvControl_isOwnerPtr kvControl_setAlign kvControl_setMargin_ffff kvControl_setSize_ff
kvControlRoot_baseControlPtr kvControlRoot_delete kvControlRoot_new_Cb kvControlRoot_setFontSize
kvControlRoot_setMouse_ffCB kvControlRoot_setViewport_ff kvControlRoot_update kvControlRect_baseControlPtr
kvControlText_delete kvControlText_getText kvControlText_new_Cs
kvControlDialog_delete kvControlDialog_isOwnerPtr kvControlDialog_new_Cuff kvControlDialog_setUpdatedCallback
kvControlButton_delete kvControlButton_isOwnerPtr kvControlButton_new_Cs kvControlButton_setClickedCallback
kvControlSlider_delete kvControlSlider_getValuef32 kvControlSlider_isOwnerPtr kvControlSlider_new_Csuf64f64f64
kvControlSlider_setChangedCallback
kvVector2f_div kvVector2f_mul1 kvVector3f_neg kvVector3d_neg kvMatrix4x3f_mul_bb kvMatrix4x3f_translate
kvMatrix4x3d_mul_bb kvMatrix4x3d_translate kvMatrix4x4f_lookAt kvMatrix4x4f_mul kvMatrix4x4f_mul_bs
kvMatrix4x4f_perspective kvMatrix4x4f_rotateX kvMatrix4x4f_rotateZ kvMatrix4x4f_translate kvMatrix4x4d_lookAt
kvMatrix4x4d_mul_bs kvMatrix4x4d_perspective kvMatrix4x4d_translate kvBoundSpheref_set_bb kvBoundSphered_set_bb
kvBoundFrustumf_inside_bb kvBoundFrustumf_inside_bs kvBoundFrustumf_set kvBoundFrustumd_inside_bb
kvBoundFrustumd_inside_bs kvBoundFrustumd_set
""".split()

# The library's account of its handles, for tests.
CHECKS = {"kvChecks_get", "kvChecks_getName", "kvChecks_getLive", "kvChecks_printLive", "kvChecks_reset", "kvChecks_getObject"}


def exported(library):
    symbols = subprocess.run(["nm", "-D", "--defined-only", library], capture_output=True, text=True, check=True).stdout
    return {line.split()[-1] for line in symbols.splitlines() if line.split()[1] in "TtWi"}


def test_the_library_exports_the_interface_and_nothing_else():
    assert len(IMPORTED) == 178
    symbols = exported(os.environ["KALVORENC_LIBRARY"])
    # C++ names are the standard library's inline code that a build without optimisation keeps
    assert {name for name in symbols if not name.startswith("_Z")} == set(IMPORTED) | CHECKS
    assert [name for name in symbols if "KalvorenC" in name or "Kalvoren" in name] == []


INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]', re.MULTILINE)


def wrong_includes(folder, allowed):
    wrong = []
    for path in sorted(p for p in folder.rglob("*") if p.suffix in (".h", ".c", ".cpp") and "tests" not in p.parts):
        for match in INCLUDE.finditer(path.read_text()):
            quoted, name = match.group(1) == '"', match.group(2)
            if not (quoted and (path.parent / name).exists() or allowed(name)):
                wrong.append(f"{path.relative_to(ROOT)}: {name}")
    return wrong


def test_the_interface_stands_on_the_engine_headers_only():
    assert wrong_includes(ROOT / "engine" / "c", lambda name: "/" not in name or name.startswith(("Kalvoren/", "KalvorenC/"))) == []


def test_the_sample_sees_the_interface_header_and_the_runtimes_only():
    assert wrong_includes(ROOT / "samples" / "features", lambda name: "/" not in name and not name.startswith("Kalvoren") or
                          name in ("KalvorenC.h", "KalvorenC/Values.h")) == []
    needed = subprocess.run(["readelf", "-d", os.environ["SAMPLE_PROGRAM"]], capture_output=True, text=True, check=True).stdout
    libraries = set(re.findall(r"\(NEEDED\).*\[(.+)\]", needed))
    assert "libKalvorenC.so" in libraries and "libKalvoren.so" not in libraries


# A program of its own over the interface, built as the README says: the include folder and the
# library that the build leaves beside each other, nothing of the source tree.
PROGRAM = r"""
#include <KalvorenC.h>

#include <stdio.h>

int main(int argc, char **argv) {
	kvApp app = kvApp_new(argc, (const char *const *)argv);
	if(!kvApp_create(app, 0, 20240515)) return 1;
	kvString info = kvApp_getBuildInfo();
	printf("%s\n", kvString_get_c(info));
	kvString_delete(info);
	kvApp_delete(app);
	return 0;
}
"""


def test_a_c_program_builds_on_the_include_folder_and_library_the_build_leaves(tmp_path):
    library = pathlib.Path(os.environ["KALVORENC_LIBRARY"])
    (tmp_path / "program.c").write_text(PROGRAM)
    needed = subprocess.run(["readelf", "-d", library], capture_output=True, text=True, check=True).stdout
    # a program over a sanitized library is built with the sanitizer's runtime too
    sanitizer = ["-fsanitize=address,undefined"] if "libasan" in needed else []
    subprocess.run(["cc", "-std=c11", "-Wall", "-Wextra", "-Werror", *sanitizer, f"-I{library.parent / 'include'}", "program.c",
                    f"-L{library.parent}", "-lKalvorenC", f"-Wl,-rpath,{library.parent}", "-o", "program"], cwd=tmp_path, check=True)
    environment = {key: value for key, value in os.environ.items() if key not in ("LD_PRELOAD", "LD_LIBRARY_PATH")}
    environment["ASAN_OPTIONS"] = "detect_leaks=0"
    run = subprocess.run([tmp_path / "program"], capture_output=True, text=True, env=environment)
    assert run.returncode == 0, run.stderr
    assert run.stdout.startswith("Kalvoren 20240515 (Linux")
