# Carries the runner along its path (straight segments between the points) at its speed,
# turned to face along it, each physics step; shows the progress on a slider each frame.
extends KinematicBody

var points := PoolVector3Array()
var speed := 0.0
var slider: Range = null
var distance := 0.0
var steps := 0
var _length := 0.0


func _ready():
	for i in range(1, points.size()):
		_length += points[i - 1].distance_to(points[i])
	_place()


func _physics_process(delta):
	steps += 1
	distance = min(distance + speed * delta, _length)
	_place()


func _process(_delta):
	if slider != null and _length > 0:
		slider.value = distance / _length


func _place():
	var left := distance
	for i in range(1, points.size()):
		var a: Vector3 = points[i - 1]
		var b: Vector3 = points[i]
		var d := a.distance_to(b)
		if left <= d or i == points.size() - 1:
			var at := a.linear_interpolate(b, clamp(left / d, 0.0, 1.0) if d > 0 else 0.0)
			var t := Transform(Basis(), at)
			if d > 0:
				t = t.looking_at(at - (b - a), Vector3.UP)  # Godot looks along -z
			global_transform = t
			return
		left -= d
