#pragma once

#include "engine/render/MeshVertex.h"
#include "engine/render/Renderer.h"

#include <glm/glm.hpp>
#include <vector>

namespace Engine {

// The triangles (three vertices each, counter-clockwise seen from outside) of a renderer's
// unit mesh: centred on the origin and one unit across, the capsule and the cylinder one
// unit across and two tall along y as their colliders are, the plane one unit square in x
// and z facing +y. Built once by whoever draws them.
std::vector<MeshVertex> BuildUnitMesh(MeshKind kind);

} // namespace Engine
