/*
 * Checks the canvas classes through their public handles. Elements and child canvases are built on
 * local Canvas objects, and internal pointers are compared to tell whether two handles mean the
 * same object. The tests go on from ownership to geometry, to setters that refuse values out of
 * range, and to the order in which draw runs its callbacks. The last one destroys the canvas from
 * inside such a callback.
 */
#include <Kalvoren/Canvas.h>
#include <Kalvoren/Command.h>
#include <Kalvoren/Journal.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace Kalvoren;

TEST(CanvasTest, DowncastsShareTheObjectOnlyForTheirKind) {
	Canvas canvas;
	CanvasRect rect(canvas, 2.0f, Vector2f(4.0f, 3.0f));
	CanvasElement base = rect;
	EXPECT_EQ(base.getInternalPtr(), rect.getInternalPtr());
	CanvasRect again(base);
	EXPECT_TRUE(again.isValidPtr());
	EXPECT_EQ(again.getWidth(), 4.0f);
	CanvasText text(base);
	EXPECT_FALSE(text.isValidPtr());
	EXPECT_EQ(text.getText(), "");
	// an empty handle answers every call with the failure result
	CanvasShape empty(base);
	EXPECT_EQ(empty.addPosition(1.0f, 2.0f), String::Maxu32);
	EXPECT_EQ(empty.getPositions(), nullptr);
	EXPECT_EQ(empty.getPosition(3).x, 0.0f);
}

TEST(CanvasTest, ElementsKeepOrderAndBelongToOneCanvas) {
	Canvas first, second;
	CanvasRect a(first), b(first), c(first);
	EXPECT_EQ(first.getNumElements(), 3u);
	EXPECT_EQ(first.findElement(c), 2u);
	EXPECT_TRUE(first.lowerElement(c));
	EXPECT_EQ(first.getElement(0).getInternalPtr(), c.getInternalPtr());
	EXPECT_TRUE(first.raiseElement(c));
	// Adding b to another canvas also takes it out of the first, so an element is in one list at a
	// time. After a is removed as well, c is the one element left.
	EXPECT_EQ(second.addElement(b), 0u);
	EXPECT_FALSE(first.isElement(b));
	EXPECT_EQ(b.getCanvas().getInternalPtr(), second.getInternalPtr());
	EXPECT_TRUE(first.removeElement(a));
	EXPECT_FALSE(a.getCanvas().isValidPtr());
	EXPECT_EQ(first.getNumElements(), 1u);
	EXPECT_FALSE(first.getElement(7).isValidPtr());
}

TEST(CanvasTest, ChildCanvasesNeverFormCycles) {
	Canvas root;
	Canvas child(&root);
	Canvas grandchild(&child);
	EXPECT_EQ(root.getNumChildren(), 1u);
	EXPECT_TRUE(child.isChild(grandchild));
	EXPECT_EQ(grandchild.addChild(root), String::Maxu32);
	EXPECT_EQ(child.addChild(child), String::Maxu32);
	// Reparenting needs no removal first: grandchild leaves child and takes index 1 in root,
	// behind child itself.
	EXPECT_EQ(root.addChild(grandchild), 1u);
	EXPECT_FALSE(child.isChild(grandchild));
	EXPECT_EQ(grandchild.getParent().getInternalPtr(), root.getInternalPtr());
	root.destroyPtr();
	EXPECT_FALSE(child.getParent().isValidPtr());
}

TEST(CanvasTest, GeometryLivesInRealArrays) {
	Canvas canvas;
	CanvasMesh mesh(canvas);
	EXPECT_EQ(mesh.addVertex(1.0f, 2.0f, 3.0f), 0u);
	EXPECT_EQ(mesh.addVertex(Vector3f(4.0f, 5.0f, 6.0f), Vector2f(0.5f, 0.5f), 7u), 1u);
	mesh.addIndices(0, 1, 0);
	ASSERT_NE(mesh.getVertices(), nullptr);
	EXPECT_EQ(mesh.getVertices()[1].color, 7u);
	EXPECT_EQ(mesh.getIndices()[1], 1u);
	mesh.getVertices()[0].position.x = 9.0f;
	EXPECT_EQ(mesh.getVertexPosition(0).x, 9.0f);
	EXPECT_EQ(mesh.getVertexColor(0), 0xffffffffu);
	mesh.setVertexColor(5, 1u);  // out of range: ignored
	EXPECT_EQ(mesh.getVertexColor(5), 0u);
	mesh.setNumVertices(Canvas::MaxItems + 1);
	EXPECT_EQ(mesh.getNumVertices(), 2u);

	CanvasShape shape(canvas);
	// The scale of 2 applies to the points of the path: M gives (0, 0), L gives (20, 0), the
	// relative l gives (20, 10), and Z adds a fourth point to close it. That is where right 20 and
	// top 10 of the bounds come from.
	EXPECT_TRUE(shape.createSVG("M 0 0 L 10 0 l 0 5 Z", 2.0f));
	EXPECT_EQ(shape.getNumPositions(), 4u);
	EXPECT_EQ(shape.getPosition(2).y, 10.0f);
	// The path is refused and the four earlier positions survive, so a failed call does not leave
	// a half-built shape.
	EXPECT_FALSE(shape.createSVG("M 0 0 C 1 1 2 2 3 3"));
	EXPECT_EQ(shape.getNumPositions(), 4u);
	const Rect &bounds = shape.getRect();
	EXPECT_EQ(bounds.right, 20.0f);
	EXPECT_EQ(bounds.top, 10.0f);

	CanvasStrip strip(canvas, 2.0f);
	// With a last argument of 100 the curve comes down to its two end points; the control point at
	// (5, 5) adds none.
	strip.createQuadratic(Vector2f(0.0f, 0.0f), Vector2f(5.0f, 5.0f), Vector2f(10.0f, 0.0f), 100.0f);
	EXPECT_EQ(strip.getNumPositions(), 2u);
	EXPECT_EQ(strip.getPosition(1).x, 10.0f);
}

TEST(CanvasTest, StateRoundTripsAndRefusesOutOfRange) {
	Canvas canvas;
	CanvasEllipse ellipse(canvas, 3.0f);
	ellipse.setMode(CanvasElement::ModeGradient);
	ellipse.setMode(CanvasElement::Mode(99));
	EXPECT_EQ(ellipse.getMode(), CanvasElement::ModeGradient);
	ellipse.setColor(1.0f, 0.0f, 0.0f, 1.0f, CanvasElement::StackMul);
	EXPECT_EQ(ellipse.getColorOp(), CanvasElement::StackMul);
	ellipse.setColor(CanvasElement::Stack(64));
	EXPECT_EQ(ellipse.getColorOp(), CanvasElement::StackMul);
	ellipse.setDepthFunc(Pipeline::DepthFunc(1000));
	EXPECT_EQ(ellipse.getDepthFunc(), Pipeline::DepthFuncNone);
	ellipse.getStrokeStyle().width = 5.0f;
	EXPECT_EQ(ellipse.getStrokeStyleConst().width, 5.0f);
	canvas.setViewport(800u, 600u);
	EXPECT_EQ(canvas.getHeight(), 600.0f);
	canvas.setDepthMask(Pipeline::DepthMaskWrite);
	EXPECT_EQ(canvas.getDepthMask(), Pipeline::DepthMaskWrite);
	CanvasText text(canvas, "abc");
	EXPECT_FALSE(text.setFontSize(0));
	EXPECT_TRUE(text.setFontSize(20));
	EXPECT_EQ(text.getFontStyleConst().size, 20u);
	EXPECT_EQ(String(CanvasElement::getTypeName(CanvasElement::Type(42))), "");
}

struct DrawLog {
	std::string steps;
};

TEST(CanvasTest, DrawRunsTheStepsInOrderAndCounts) {
	Canvas canvas;
	DrawLog log;
	CanvasRect first(canvas), second(canvas), hidden(canvas);
	// Draw order follows the order value, not the order of creation: second keeps 0 and runs
	// before first with 2.
	first.setOrder(2);
	hidden.setEnabled(false);
	canvas.setBeginCallback([&](Command, Canvas) {
		log.steps += "begin ";
		return false;
	});
	canvas.setPipelineCallback([&](Pipeline, Canvas, CanvasElement element) {
		log.steps += String::format("pipeline%d ", element.getOrder()).get();
		return false;
	});
	second.setDrawCallback([&](Command, CanvasElement) {
		log.steps += "element ";
		return true;
	});
	canvas.setDrawCallback([&](Command, Canvas) {
		log.steps += "draw";
		return false;
	});
	Command command;
	canvas.draw(command);
	EXPECT_EQ(log.steps, "begin pipeline0 element pipeline2 draw");
	// hidden is left out of the counts. Two elements were drawn but one command and one pipeline
	// counted, so the three numbers can't stand in for one another.
	EXPECT_EQ(canvas.getNumDrawElements(), 2u);
	EXPECT_EQ(canvas.getNumDrawCommands(), 1u);
	EXPECT_EQ(canvas.getNumDrawPipelines(), 1u);
}

TEST(CanvasTest, ACallbackThatDestroysItsCanvasEndsTheDraw) {
	Canvas *canvas = new Canvas();
	CanvasRect first(*canvas), second(*canvas);
	uint32_t calls = 0;
	// The canvas is destroyed while draw is still walking its elements. The walk must notice and
	// stop, so second's callback is not called and calls stays at 1.
	first.setDrawCallback([&](Command, CanvasElement) {
		calls++;
		canvas->destroyPtr();
		delete canvas;
		canvas = nullptr;
		return false;
	});
	second.setDrawCallback([&](Command, CanvasElement) {
		calls++;
		return false;
	});
	Command command;
	// A second handle taken before the draw, since the callback deletes the wrapper that canvas
	// points to. It lets the test see that the object itself is gone.
	Canvas handle = *canvas;
	canvas->draw(command);
	EXPECT_EQ(calls, 1u);
	EXPECT_FALSE(handle.isValidPtr());
	EXPECT_FALSE(first.getCanvas().isValidPtr());
}
