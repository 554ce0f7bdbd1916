# Builds the Runner level from its scene file (what scale_frames --write-level writes) out of
# Godot's own nodes, so that the two engines play the same level: a body for each object
# with colliders (the kinematic runner, static boxes and ground, trigger areas for the coins
# and the sensors), a Camera, the progress slider, and a Node with a _process for each
# ticking component. What the file holds that has no counterpart here is an error, so that a
# change to the level cannot leave this copy behind unnoticed.
extends Reference

# Collision layers: the areas see the character alone, as the Runner world pairs triggers
# only with its rigid body.
const CHARACTER_LAYER := 1
const STATIC_LAYER := 2
const AREA_LAYER := 4

const Coin = preload("res://coin.gd")
const Run = preload("res://run.gd")
const Tick = preload("res://tick.gd")

const KNOWN := [
	"PathFollower", "Bench.Run", "Rigidbody", "BoxCollider", "SphereCollider",
	"CapsuleCollider", "Bench.Coin", "Bench.Tick", "Camera", "UI.Canvas", "UI.RectTransform",
	"UI.Slider"
]

var error := ""
var coins := []  # the coin areas
var workers := []  # the ticking nodes
var statics := 0  # static bodies (boxes and ground)
var sensors := 0  # trigger areas that are not coins
var runner: KinematicBody = null
var _sliders := []  # [run node, slider path] to resolve once the tree is built


# The level's root node, or null with `error` set.
func build(scene: Dictionary) -> Node:
	var root := Spatial.new()
	root.name = "Level"
	if not scene.has("objects") or typeof(scene.objects) != TYPE_ARRAY:
		error = "the scene has no list of objects"
		return null
	_add_children(root, scene.objects, Vector3.ONE, "")
	for s in _sliders:
		var node = root.get_node_or_null(NodePath(s[1]))
		if node == null or not node is Range:
			error = "%s: its slider %s is not a slider of the level" % [s[0].name, s[1]]
		else:
			s[0].slider = node
	if error != "":
		root.free()
		return null
	return root


func _add_children(parent: Node, objects: Array, scale: Vector3, path: String):
	var seen := {}
	for o in objects:
		if error != "":
			return
		var name: String = o.get("name", "Object")
		# Sibling names made unique here: Godot's own check is a walk over all siblings.
		var unique := name
		if seen.has(name):
			unique = "%s%d" % [name, seen[name]]
		seen[name] = seen.get(name, 0) + 1
		var node = _object(o, scale, path + name)
		if node == null:
			return
		node.name = unique
		parent.add_child(node)


func _vec(a, fallback: Vector3) -> Vector3:
	if typeof(a) != TYPE_ARRAY or a.size() != 3:
		return fallback
	return Vector3(a[0], a[1], a[2])


func _object(o: Dictionary, parent_scale: Vector3, path: String) -> Node:
	var t: Dictionary = o.get("transform", {})
	var position := _vec(t.get("position"), Vector3.ZERO) * parent_scale
	var rotation := _vec(t.get("rotation"), Vector3.ZERO)
	var scale := parent_scale * _vec(t.get("scale"), Vector3.ONE)
	var by_type := {}
	for c in o.get("components", []):
		var type: String = c.get("type", "")
		if not type in KNOWN:
			error = "%s: component %s has no counterpart in the Godot level" % [path, type]
			return null
		if by_type.has(type):
			error = "%s: two %s components" % [path, type]
			return null
		by_type[type] = c
	var shapes := []
	var trigger := false
	var solid := false
	for type in ["BoxCollider", "SphereCollider", "CapsuleCollider"]:
		if by_type.has(type):
			var c: Dictionary = by_type[type]
			if c.get("_isTrigger", false):
				trigger = true
			else:
				solid = true
			shapes.append(_shape(type, c, scale))
	if trigger and solid:
		error = "%s: both trigger and solid colliders" % path
		return null

	var node: Node
	if by_type.has("Rigidbody"):
		if not by_type.Rigidbody.get("_isKinematic", false):
			error = "%s: only a kinematic rigid body has a counterpart" % path
			return null
		node = _runner(by_type, path)
		if node == null:
			return null
		node.collision_layer = CHARACTER_LAYER
		node.collision_mask = STATIC_LAYER
	elif solid:
		node = StaticBody.new()
		node.collision_layer = STATIC_LAYER
		node.collision_mask = 0
		statics += 1
	elif trigger:
		node = Area.new()
		node.collision_layer = AREA_LAYER
		node.collision_mask = CHARACTER_LAYER
		node.monitorable = false
		if by_type.has("Bench.Coin"):
			node.set_script(Coin)
			coins.append(node)
		else:
			sensors += 1
	elif by_type.has("Camera"):
		node = Camera.new()
		node.current = true
	elif by_type.has("UI.Canvas"):
		node = CanvasLayer.new()
	elif by_type.has("UI.Slider"):
		node = HSlider.new()
		node.min_value = 0
		node.max_value = 1
		node.step = 0
	elif by_type.has("UI.RectTransform"):
		node = Control.new()
	elif by_type.has("Bench.Tick"):
		node = Node.new()
		node.set_script(Tick)
		workers.append(node)
	else:
		node = Spatial.new()
	for type in ["Bench.Coin", "Bench.Tick", "Bench.Run", "PathFollower", "Camera", "UI.Slider"]:
		if by_type.has(type) and not _placed(type, node):
			error = "%s: %s is not where the Godot level can hold it" % [path, type]
			node.free()
			return null
	if by_type.has("UI.RectTransform") and node is Control:
		node.rect_size = _vec2(by_type["UI.RectTransform"].get("_sizeDelta"), Vector2(100, 100))
	if node is Spatial:
		node.translation = position
		node.rotation_degrees = rotation
	for s in shapes:
		var shape := CollisionShape.new()
		shape.shape = s[0]
		shape.transform = s[1]
		node.add_child(shape)
	_add_children(node, o.get("children", []), scale, path + "/")
	return node


# Whether a component of the type went on the kind of node that carries it out.
func _placed(type: String, node: Node) -> bool:
	match type:
		"Bench.Coin":
			return node is Area
		"Bench.Tick":
			return node.get_script() == Tick
		"Bench.Run", "PathFollower":
			return node is KinematicBody
		"Camera":
			return node is Camera
		"UI.Slider":
			return node is HSlider
	return true


func _vec2(a, fallback: Vector2) -> Vector2:
	if typeof(a) != TYPE_ARRAY or a.size() != 2:
		return fallback
	return Vector2(a[0], a[1])


# [shape, local transform]: the collider's dimensions times the object's scale (Godot's
# bodies are not scaled; their shapes are sized), offset by its centre.
func _shape(type: String, c: Dictionary, scale: Vector3) -> Array:
	var at := Transform(Basis(), _vec(c.get("_center"), Vector3.ZERO) * scale)
	var biggest: float = max(scale.x, max(scale.y, scale.z))
	match type:
		"BoxCollider":
			var box := BoxShape.new()
			box.extents = _vec(c.get("_size"), Vector3.ONE) * scale * 0.5
			return [box, at]
		"SphereCollider":
			var sphere := SphereShape.new()
			sphere.radius = c.get("_radius", 0.5) * biggest
			return [sphere, at]
	# A capsule of a total height along y (Godot's capsule is along z and its height leaves
	# out the caps).
	var capsule := CapsuleShape.new()
	capsule.radius = c.get("_radius", 0.5) * max(scale.x, scale.z)
	capsule.height = max(0.0, c.get("_height", 2.0) * scale.y - 2 * capsule.radius)
	at.basis = Basis(Vector3.RIGHT, PI / 2)
	return [capsule, at]


func _runner(by_type: Dictionary, path: String) -> KinematicBody:
	var body := KinematicBody.new()
	if by_type.has("PathFollower"):
		body.set_script(Run)
		var f: Dictionary = by_type.PathFollower
		var points := PoolVector3Array()
		for p in f.get("_points", []):
			points.append(_vec(p, Vector3.ZERO))
		body.points = points
		body.speed = f.get("_followSpeed", 5.0)
		if by_type.has("Bench.Run") and by_type["Bench.Run"].has("_slider"):
			_sliders.append([body, by_type["Bench.Run"]._slider])
		runner = body
	elif by_type.has("Bench.Run"):
		error = "%s: Bench.Run without a path to follow" % path
		return null
	return body
