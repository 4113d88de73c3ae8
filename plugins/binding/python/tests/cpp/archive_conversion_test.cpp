// pyArchive_get has no shared default to hand out: a failed conversion still gives a usable
// archive, never a null reference, and the next failure gets a fresh one.
#include "tests/cpp/ModuleTest.h"

#include "system/Archive.h"

using namespace Kalvoren;

namespace {

class ArchiveConversion : public ModuleTest {};

TEST_F(ArchiveConversion, FailuresGiveAnEmptyArchive) {
	Archive &first = pyArchive_get(Py_None);
	EXPECT_EQ(takePythonError(), "TypeError: Archive_get(): can't get Archive from NoneType");
	EXPECT_FALSE(first.isOpened());
	EXPECT_FALSE(first.open("/no/such/archive.zip"));
	Archive &second = pyArchive_get(nullptr);
	EXPECT_EQ(takePythonError(), "TypeError: Archive_get(): can't get Archive from None");
	EXPECT_EQ(second.getNumFiles(), 0u);
	EXPECT_FALSE(isPYArchive(Py_None));
	EXPECT_FALSE(isPYArchive(nullptr));

	Object archive(PyObject_CallObject(reinterpret_cast<PyObject *>(&PYArchive_Type), nullptr));
	ASSERT_NE(archive.object, nullptr) << takePythonError();
	EXPECT_TRUE(isPYArchive(archive));
	EXPECT_FALSE(pyArchive_get(archive).isOpened());
	EXPECT_EQ(takePythonError(), "");
}

} // namespace
