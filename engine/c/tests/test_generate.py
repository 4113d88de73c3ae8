"""The generator's name codes: derived from the engine declaration of each table line and checked
against the name the line gives, so that a function of the interface is one line of its table."""
import os
import pathlib
import sys

import pytest

sys.path.insert(0, str(pathlib.Path(os.environ["KALVOREN_SOURCE_DIR"]) / "engine" / "c"))
import generate  # noqa: E402

CLASSES = ["Async", "Device", "Image", "Texture", "Target", "Command", "Canvas", "Control", "ControlSlider : Control"]


def parse(tmp_path, owner, line):
    """A table of the classes above with the line under the class owner."""
    text = "enum Format Control::Button Texture::Flags\n"
    for cls in CLASSES:
        text += f"class {cls}\n" + (f"\t{line}\n" if cls.split()[0] == owner else "")
    path = tmp_path / "interface.txt"
    path.write_text(text)
    return generate.parse(path)


# lines of the canvas and control functions still to come, and one of the present table
@pytest.mark.parametrize("owner, line, name", [
    ("Canvas", "create_cDcTu = bool create(const Device &device, const Target &target, uint32_t scale)", "kvCanvas_create_cDcTu"),
    ("Canvas", "draw_CcT = void draw(Command &command, const Target &target)", "kvCanvas_draw_CcT"),
    ("Control", "setMargin_ffff = void setMargin(float32_t left, float32_t right, float32_t bottom, float32_t top)", "kvControl_setMargin_ffff"),
    ("ControlSlider", "new_Csuf64f64f64 = ControlSlider(Control *parent, const char *text, uint32_t digits, float64_t value, float64_t min, float64_t max)",
     "kvControlSlider_new_Csuf64f64f64"),
    ("ControlSlider", "setMouse_ffCB = void setMouse(float32_t x, float32_t y, Control::Button buttons)", "kvControlSlider_setMouse_ffCB"),
    ("Device", "createTexture_ccITFA = Texture createTexture(const Image &image, Texture::Flags flags, Async *async) const", "kvDevice_createTexture_ccITFA"),
])
def test_a_line_names_its_function_by_the_codes_of_its_parameters(tmp_path, owner, line, name):
    interface = parse(tmp_path, owner, line)
    assert [f.c_name for cls in interface.classes.values() for f in cls.functions] == [name]


@pytest.mark.parametrize("line, message", [
    ("draw_CT = void draw(Command &command, const Target &target)", "make draw_CcT"),
    ("new_C = Canvas()", "make new_"),
    ("draw_CcT = void draw(Command &command, const Target &target) const", "make draw_cCcT"),
])
def test_a_name_whose_codes_do_not_fit_its_parameters_stops_the_build(tmp_path, line, message):
    with pytest.raises(generate.TableError, match=message):
        parse(tmp_path, "Canvas", line)
