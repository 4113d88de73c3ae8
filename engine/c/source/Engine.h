// The engine classes that the C interface reaches.
#pragma once

#include <Kalvoren/App.h>
#include <Kalvoren/Async.h>
#include <Kalvoren/Blob.h>
#include <Kalvoren/Canvas.h>
#include <Kalvoren/Control.h>
#include <Kalvoren/Device.h>
#include <Kalvoren/Image.h>
#include <Kalvoren/ImageSampler.h>
#include <Kalvoren/Log.h>
#include <Kalvoren/Mesh.h>
#include <Kalvoren/MeshAttribute.h>
#include <Kalvoren/MeshGeometry.h>
#include <Kalvoren/MeshIndices.h>
#include <Kalvoren/MeshModel.h>
#include <Kalvoren/Pipeline.h>
#include <Kalvoren/Platform.h>
#include <Kalvoren/Sampler.h>
#include <Kalvoren/Stream.h>
#include <Kalvoren/String.h>
#include <Kalvoren/Target.h>
#include <Kalvoren/Texture.h>
#include <Kalvoren/Time.h>
#include <Kalvoren/Window.h>
#include <Kalvoren/math/Math.h>
