// Handles of the C interface: who frees them, how often, and what a handle that is null,
// deleted or of another class does to a call.
#include "Watch.h"

#include <Kalvoren/MeshIndices.h>
#include <Kalvoren/Pipeline.h>
#include <Kalvoren/Window.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace {

// A created headless window and a device on it.
struct Stage {
	kvWindow window = kvWindow_new_Pu(0, 0);
	kvDevice device = nullptr;

	Stage() {
		EXPECT_EQ(kvWindow_create_sWF(window, "handles", 59), 1);
		device = kvDevice_new_W(window);
		EXPECT_EQ(kvDevice_isValidPtr(device), 1);
	}
	// A test that deletes the window or device itself must set the member to null, or this would
	// be a second delete; a null handle is passed over without a count.
	~Stage() {
		kvDevice_delete(device);
		kvWindow_delete(window);
	}
};

// Gives the engine object behind a handle, so a test can look past the interface at the state a
// call left. The cast from void has no check of its own, so name must be the class name of Type.
template <class Type> Type *engine(const void *handle, const char *name) {
	return static_cast<Type *>(kvChecks_getObject(static_cast<kvHandle>(const_cast<void *>(handle)), name));
}

} // namespace

TEST(Handles, EachHandleIsDeletedOnceAndASecondDeleteIsReported) {
	Watch watch;
	kvBlob blob = kvBlob_new_s("once");
	EXPECT_EQ(kvChecks_getLive("Blob"), 1u);
	kvBlob_delete(blob);
	EXPECT_EQ(kvChecks_getLive("Blob"), 0u);
	EXPECT_EQ(watch.lines.size(), 0u);
	// The first delete above counts as deleted, this one as a double delete, and the null one
	// below not at all.
	kvBlob_delete(blob);
	kvBlob_delete(nullptr);
	EXPECT_EQ(watch[kvCheckCreated], 1);
	EXPECT_EQ(watch[kvCheckDeleted], 1);
	EXPECT_EQ(watch[kvCheckDoubleDeletes], 1);
	ASSERT_EQ(watch.lines.size(), 1u);
	EXPECT_NE(watch.lines[0].find("kvBlob_delete(): "), std::string::npos) << watch.lines[0];
}

// Two threads delete one handle at once, round after round: one deletes it, and the other's delete
// is counted and reported as a second one, also where both passed the handle's check before either
// took it (a race: a run in which no round meets there passes without the fault).
TEST(Handles, OfTwoDeletesAtOnceTheSecondIsReported) {
	constexpr int Rounds = 1000;
	Watch watch;
	std::atomic<kvBlob> blob{nullptr};
	std::atomic<int> round{0}, done{0};
	auto remove = [&] {
		for(int next = 1; next <= Rounds; next++) {
			// Spins without yielding, so both threads leave the loop close together and their
			// deletes are likely to overlap.
			while(round.load() < next) {
			}
			kvBlob_delete(blob.load());
			done++;
		}
	};
	std::thread first(remove), second(remove);
	for(int next = 1; next <= Rounds; next++) {
		// The handle is stored before round, so a thread that sees the new round also loads the
		// new handle. The wait for 2 * next finished deletes keeps the handle from being replaced
		// while a thread has yet to load it.
		blob = kvBlob_new_s("twice");
		round = next;
		while(done.load() < 2 * next) std::this_thread::yield();
	}
	first.join();
	second.join();
	// Each round has two deletes: over 1000 rounds 1000 succeed and 1000 are reported, whichever
	// thread wins.
	EXPECT_EQ(watch[kvCheckDeleted], Rounds);
	EXPECT_EQ(watch[kvCheckDoubleDeletes], Rounds);
	EXPECT_EQ(watch.lines.size(), size_t(Rounds));
}

TEST(Handles, ADeletedHandleStaysDeletedWhenItsSlotIsReused) {
	kvBlob first = kvBlob_new_s("first");
	kvBlob_delete(first);
	kvBlob second = kvBlob_new_s("second");
	// Starts after both blobs were made and the first was deleted, so the one delete counted below
	// is that of second.
	Watch watch;
	EXPECT_NE(first, second);
	// Using the deleted handle counts as a stale use, while deleting it again, below, counts as a
	// double delete; neither touches second.
	EXPECT_EQ(kvStream_seek(first, 0), 0);
	EXPECT_EQ(kvStream_writeString_s(second, "still here"), 1);
	kvBlob_delete(first);
	EXPECT_EQ(kvChecks_getLive("Blob"), 1u);
	kvBlob_delete(second);
	EXPECT_EQ(watch[kvCheckStaleUses], 1);
	EXPECT_EQ(watch[kvCheckDoubleDeletes], 1);
	EXPECT_EQ(watch[kvCheckDeleted], 1);
}

TEST(Handles, ACopyIsASecondHandleOnTheSameEngineObject) {
	Stage stage;
	kvWindow copy = kvWindow_copyPtr(stage.window);
	kvDevice device = kvDevice_copyPtr(stage.device);
	ASSERT_NE(copy, stage.window);
	EXPECT_EQ(engine<Kalvoren::Window>(copy, "Window")->getInternalPtr(), engine<Kalvoren::Window>(stage.window, "Window")->getInternalPtr());
	kvWindow_delete(stage.window);
	stage.window = nullptr;
	EXPECT_EQ(kvWindow_isValidPtr(copy), 1);
	EXPECT_EQ(kvWindow_getWidth(copy), 1600u);
	// The window lost its first handle and the device loses its copy, so both orders are covered:
	// the object lasts while the other handle does.
	kvDevice_delete(device);
	EXPECT_EQ(kvDevice_isValidPtr(stage.device), 1);
	kvWindow_delete(copy);
}

TEST(Handles, AnObjectResultIsASeparateHandleOfTheCallers) {
	Stage stage;
	Watch watch;
	kvPipeline pipeline = kvDevice_createPipeline_c(stage.device);
	// The setter changes the pipeline and returns a new handle on it, so one engine object now has
	// two handles, each deleted on its own.
	kvPipeline same = kvPipeline_setSamplerMask(pipeline, 0, 32);
	ASSERT_NE(same, pipeline);
	EXPECT_EQ(kvPipeline_isOwnerPtr(pipeline), 1);
	EXPECT_EQ(kvPipeline_isOwnerPtr(same), 1);
	kvPipeline_delete(same);
	// the first handle and the engine object are untouched
	Kalvoren::Pipeline *object = engine<Kalvoren::Pipeline>(pipeline, "Pipeline");
	ASSERT_NE(object, nullptr);
	EXPECT_EQ(object->getSamplerMask(0), 32u);
	kvPipeline_delete(pipeline);
	EXPECT_EQ(watch[kvCheckCreated], 2);
	EXPECT_EQ(watch[kvCheckDeleted], 2);
	EXPECT_EQ(watch.lines.size(), 0u);
}

TEST(Handles, AStringResultIsCountedUntilDeleted) {
	Stage stage;
	Watch watch;
	kvString name = kvDevice_getName(stage.device);
	EXPECT_STREQ(kvString_get_c(name), "Kalvoren host device");
	EXPECT_EQ(kvChecks_getLive("String"), 1u);
	kvString_delete(name);
	kvString_delete(name);
	EXPECT_EQ(kvChecks_getLive("String"), 0u);
	EXPECT_EQ(watch[kvCheckDoubleDeletes], 1);
}

TEST(Handles, ADerivedHandleServesItsBaseAndNoOtherClass) {
	Watch watch;
	kvBlob blob = kvBlob_new_s(nullptr);
	kvImage image = kvImage_new();
	EXPECT_EQ(kvStream_writeString_s(blob, "derived"), 1);
	EXPECT_EQ(kvStream_seek(blob, 0), 1);
	// The cast gets past the compiler, so the class has to be checked at run time. A Blob passes
	// for a Stream above; an Image does not.
	EXPECT_EQ(kvStream_seek(reinterpret_cast<kvStream>(image), 0), 0);
	EXPECT_EQ(kvImage_create2D_FuIF(reinterpret_cast<kvImage>(blob), 17, 4, 0), 0);
	// A delete under the wrong class leaves the blob alive, which is why kvBlob_delete below still
	// counts as a first delete.
	kvImage_delete(reinterpret_cast<kvImage>(blob));
	EXPECT_EQ(watch[kvCheckWrongClasses], 3);
	ASSERT_EQ(watch.lines.size(), 3u);
	EXPECT_NE(watch.lines[0].find("kvStream_seek(): self is a handle of Image, not of Stream"), std::string::npos) << watch.lines[0];
	kvBlob_delete(blob);
	kvImage_delete(image);
	EXPECT_EQ(watch[kvCheckDeleted], 2);
}

// Each bad input gives the failure result, one count and one line in the log that names the function.
TEST(Handles, BadInputGivesTheFailureResultAndOneReport) {
	Stage stage;
	kvMeshAttribute attribute = kvMeshAttribute_new_MATFuu(1, 49, 8, 0);
	kvMeshIndices indices = kvMeshIndices_new_MITFus(4, 22, 8, nullptr);
	kvImage image = kvImage_new();
	ASSERT_EQ(kvImage_create2D_FuIF(image, 17, 4, 0), 1);
	const kvSlice slice = {0, 1, 0, 1, 0, 1};
	kvImageSampler sampler = kvImageSampler_new_IcS(image, &slice);
	kvApp app = kvApp_new(0, nullptr);
	kvCommand command = nullptr;
	kvPipeline gone = kvDevice_createPipeline_c(stage.device);
	kvPipeline_delete(gone);
	kvMeshModel model = kvMeshModel_new();
	kvTarget target = kvDevice_createTarget_cW(stage.device, stage.window);
	command = kvDevice_createCommand_cT(stage.device, target);
	const kvImageColor white = {255, 255, 255, 255};
	kvVector3f vector = {1.0f, 2.0f, 3.0f};

	// Each row names the function, the counter it must raise and a call that returns true when it
	// gave the failure result. Rows for functions without a result just return true; they are
	// judged by the log and, for the indices, by the engine's values afterwards.
	const struct {
		const char *function;
		kvCheck check;
		std::function<bool()> failed;
	} cases[] = {
		{"kvStream_seek", kvCheckNullHandles, [] { return kvStream_seek(nullptr, 0) == 0; }},
		{"kvMeshAttribute_packAttributes", kvCheckNullHandles, [&] { return kvMeshAttribute_packAttributes(attribute, nullptr, attribute, 40) == 0; }},
		{"kvDevice_getName", kvCheckNullHandles, [] { return kvDevice_getName(nullptr) == nullptr; }},
		{"kvDevice_getFeatures", kvCheckNullHandles, [] { return kvDevice_getFeatures(nullptr).vendorID == 0; }},
		{"kvMeshModel_setBuffers", kvCheckStaleUses, [&] {
			 // gone goes in by address, so a handle behind a pointer must be checked too.
			 kvMeshModel_setBuffers(model, command, 0, &gone);
			 return true;
		 }},
		{"kvPipeline_create", kvCheckStaleUses, [&] { return kvPipeline_create(gone) == 0; }},
		{"kvVector3f_neg", kvCheckBadArguments, [&] {
			 kvVector3f_neg(&vector, nullptr);
			 return vector.x == 1.0f;
		 }},
		{"kvMatrix4x4f_perspective", kvCheckBadArguments, [] {
			 kvMatrix4x4f_perspective(nullptr, 60.0f, 1.0f, 0.1f, 1000.0f, 0);
			 return true;
		 }},
		{"kvMeshAttribute_getPtr_u", kvCheckBadArguments, [&] { return kvMeshAttribute_getPtr_u(attribute, 8) == nullptr; }},
		{"kvMeshIndices_set_uuuuu", kvCheckBadArguments, [&] {
			 // There are 8 indices, 0 to 7, and four values from 5 on would fill 5, 6, 7 and 8.
			 kvMeshIndices_set_uuuuu(indices, 5, 1, 2, 3, 4);
			 return true;
		 }},
		{"kvMeshIndices_set_uuuuu", kvCheckBadArguments, [&] {
			 // In 32 bits 0xfffffffe + 4 wraps round to 2, so a check on the sum alone would let
			 // this through.
			 kvMeshIndices_set_uuuuu(indices, 0xfffffffeu, 1, 2, 3, 4);
			 return true;
		 }},
		{"kvImageSampler_set2D", kvCheckBadArguments, [&] {
			 kvImageSampler_set2D(sampler, 4, 0, &white);
			 return true;
		 }},
		{"kvImageSampler_set2D", kvCheckBadArguments, [&] {
			 kvImageSampler_set2D(sampler, 0, 0, nullptr);
			 return true;
		 }},
		{"kvApp_create", kvCheckBadArguments, [&] { return kvApp_create(app, 0, 20240427) == 0; }},
		{"kvLog_print_LLs", kvCheckBadArguments, [] {
			 kvLog_print_LLs(6, "past the levels\n");
			 return true;
		 }},
	};
	for(const auto &entry : cases) {
		// A new Watch for each case, so the counts and lines belong to this call alone.
		Watch watch;
		EXPECT_TRUE(entry.failed()) << entry.function;
		EXPECT_EQ(watch[entry.check], 1) << entry.function;
		// No other counter moved either, so the call neither created a handle nor hit a second
		// check.
		EXPECT_EQ(watch.changed().size(), 1u) << entry.function;
		ASSERT_EQ(watch.lines.size(), 1u) << entry.function;
		EXPECT_EQ(watch.lines[0].rfind(std::string(entry.function) + "(): ", 0), 0u) << watch.lines[0];
	}
	// nothing reached the engine objects
	const Kalvoren::MeshIndices *written = engine<Kalvoren::MeshIndices>(indices, "MeshIndices");
	// Zeros throughout show that the refused writes were dropped whole: the one at 5 did not fill
	// 5 to 7 before reaching the end.
	for(uint32_t i = 0; i < 8; i++) EXPECT_EQ(written->get(i), 0u);

	kvCommand_delete(command);
	kvTarget_delete(target);
	kvMeshModel_delete(model);
	kvApp_delete(app);
	kvImageSampler_delete(sampler);
	kvImage_delete(image);
	kvMeshIndices_delete(indices);
	kvMeshAttribute_delete(attribute);
}

TEST(Handles, NullTextsAreTheEmptyText) {
	Stage stage;
	Watch watch;
	kvBlob blob = kvBlob_new_s(nullptr);
	EXPECT_EQ(kvStream_writeString_s(blob, nullptr), 1);
	EXPECT_EQ(kvStream_seek(blob, 0), 1);
	int32_t status = 0;
	kvString text = kvStream_readString_br(blob, &status);
	// Status 1 means a string was read, though an empty one; at the end of the stream the text
	// would be the same but the status 0.
	EXPECT_EQ(status, 1);
	EXPECT_STREQ(kvString_get_c(text), "");
	kvString_delete(text);
	kvPipeline pipeline = kvDevice_createPipeline_c(stage.device);
	// An empty source fails as an ordinary result of the call: the sums at the end of the test
	// show that it is not counted as a bad argument.
	EXPECT_EQ(kvPipeline_createShaderGLSL_STss(pipeline, 1, nullptr, nullptr), 0);
	EXPECT_EQ(kvPipeline_loadShaderGLSL_STss(pipeline, 1, nullptr, nullptr), 0);
	kvImage image = kvImage_new();
	EXPECT_EQ(kvImage_save_csIFu(image, nullptr, 0, 95), 0);
	kvLog_print_LLs(3, nullptr);
	kvMeshIndices indices = kvMeshIndices_new_MITFus(4, 22, 4, nullptr);
	kvMeshGeometry geometry = kvMeshGeometry_new_Ms(nullptr, nullptr);
	kvImage_delete(image);
	kvPipeline_delete(pipeline);
	kvMeshIndices_delete(indices);
	kvBlob_delete(blob);
	// only the null mesh was refused
	EXPECT_EQ(geometry, nullptr);
	EXPECT_EQ(watch[kvCheckNullHandles], 1);
	EXPECT_EQ(watch[kvCheckBadArguments] + watch[kvCheckStaleUses] + watch[kvCheckWrongClasses], 0);
}

TEST(Handles, AFrustumsCornerSelectionCannotIndexPastTheBox) {
	kvMatrix4x4f projection, modelview;
	kvMatrix4x4f_perspective(&projection, 60.0f, 1.0f, 0.1f, 1000.0f, 0);
	const kvVector3f eye = {1.0f, 1.0f, 1.0f}, target = {0.0f, 0.0f, 0.0f}, up = {0.0f, 0.0f, 1.0f};
	kvMatrix4x4f_lookAt(&modelview, &eye, &target, &up);
	kvBoundFrustumf frustum;
	kvBoundFrustumf_set(&frustum, &projection, &modelview, 1.0f);
	const kvBoundBoxf box = {{9.0f, -1.0f, -1.0f}, {11.0f, 1.0f, 1.0f}};
	kvBoundFrustumf ones = frustum, wild = frustum;
	for(auto &plane : ones.selectors) plane[0] = plane[1] = plane[2] = 1;
	// Used directly as an index, 0xff would read far past the two corners of the box; it has to
	// select the same corner as the 1 in ones.
	for(auto &plane : wild.selectors) plane[0] = plane[1] = plane[2] = 0xff;
	EXPECT_EQ(kvBoundFrustumf_inside_bb(&wild, &box), kvBoundFrustumf_inside_bb(&ones, &box));
}
