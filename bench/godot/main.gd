# Plays the level of a Runner scene file and times its frames the way scale_frames times
# Runner's: per repetition a fresh copy of the level, its first frames untimed, then a
# counted number of frames timed in the processor time of the main thread (where Godot runs
# the scripts, the physics and the frame), read from the kernel's account of the thread.
# Run with --fixed-fps 60 so that each frame advances a sixtieth of a second at once
# instead of waiting for it. Options, after Godot's own:
#   --level=FILE (required) --frames=N (3600) --warmup=N (10) --repetitions=N (5)
# Prints a line per repetition and a last line of JSON; exits 1 when the level could not
# be built or did not do what it should (no coin taken, a worker that did not tick every
# frame, physics steps not at 50 a second).
extends Node

const Level = preload("res://level.gd")

var frames := 3600
var warmup := 10
var repetitions := 5
var scene := {}
var size := ""

var level: Node = null
var builder = null
var frame := 0
var repetition := 0
var start := {}
var coins_before := 0
var ticks_before := 0
var steps_before := 0
var processor := []
var wall := []
var process_all := []
var taken := []


func _ready():
	# First among the frame's calls, so that a frame is timed from one frame's start to the
	# next one's.
	process_priority = -1000000
	var file := ""
	for a in OS.get_cmdline_args():
		var kv: PoolStringArray = a.split("=", true, 1)
		if kv.size() != 2:
			continue
		match kv[0]:
			"--level":
				file = kv[1]
			"--frames":
				frames = int(kv[1])
			"--warmup":
				warmup = int(kv[1])
			"--repetitions":
				repetitions = int(kv[1])
	if file == "" or frames < 1 or warmup < 1 or repetitions < 1:
		return fail("usage: godot3-server --path bench/godot --fixed-fps 60 --level=FILE [--frames=N] [--warmup=N] [--repetitions=N]")
	var f := File.new()
	if f.open(file, File.READ) != OK:
		return fail("%s: cannot be read" % file)
	var parsed := JSON.parse(f.get_as_text())
	f.close()
	if parsed.error != OK:
		return fail("%s:%d: %s" % [file, parsed.error_line, parsed.error_string])
	if typeof(parsed.result) != TYPE_DICTIONARY:
		return fail("%s: not a scene (an object with a list of objects)" % file)
	scene = parsed.result
	print("physics engine: %s, physics steps a second: %d" % [PhysicsServer.get_class(), Engine.iterations_per_second])
	new_level()


func fail(message: String):
	printerr("godot level: " + message)
	OS.exit_code = 1
	get_tree().quit()
	set_process(false)


func new_level():
	builder = Level.new()
	level = builder.build(scene)
	if level == null:
		return fail(builder.error)
	size = "%d coins, %d static bodies, %d sensors, %d workers" % [builder.coins.size(), builder.statics, builder.sensors, builder.workers.size()]
	add_child(level)
	frame = 0


func _process(_delta):
	if level == null:
		return
	frame += 1
	if frame == warmup + 1:  # after `warmup` whole frames
		coins_before = live_coins()
		ticks_before = ticks()
		steps_before = steps()
		start = clocks()
	elif frame == warmup + 1 + frames:
		var end := clocks()
		end_repetition(end)


func end_repetition(end: Dictionary):
	var per_frame := 1e-3 / frames  # nanoseconds to microseconds a frame
	var cpu: float = (end.thread - start.thread) * per_frame
	var all: float = (end.process - start.process) * per_frame
	var real: float = (end.wall - start.wall) * 1e3 * per_frame
	var coins := coins_before - live_coins()
	var ticked := ticks() - ticks_before
	var stepped := steps() - steps_before
	repetition += 1
	print("godot %s (%s): repetition %d: %.1f us per frame (main thread's processor time), %.1f us (all threads'), %.1f us (wall), %d coins taken, %d physics steps, %d worker ticks" % [PhysicsServer.get_class(), size, repetition, cpu, all, real, coins, stepped, ticked])
	# What the frames must have done for their time to be the level's.
	var steps_due := int(round(frames * Engine.iterations_per_second / 60.0))
	if builder.coins.size() > 0 and coins == 0:
		return fail("no coin was taken in %d frames" % frames)
	if ticked != builder.workers.size() * frames:
		return fail("%d worker ticks in %d frames of %d workers" % [ticked, frames, builder.workers.size()])
	if abs(stepped - steps_due) > 1:
		return fail("%d physics steps in %d frames, not %d: the frames were not a sixtieth of a second (run with --fixed-fps 60)" % [stepped, frames, steps_due])
	processor.append(cpu)
	process_all.append(all)
	wall.append(real)
	taken.append(coins)
	level.queue_free()
	level = null
	if repetition < repetitions:
		call_deferred("new_level")
		return
	print(to_json({
		"host": "godot-" + ("bullet" if PhysicsServer.get_class() == "BulletPhysicsServer" else "godotphysics"),
		"physicsEngine": PhysicsServer.get_class(),
		"coins": builder.coins.size(),
		"staticBodies": builder.statics,
		"sensors": builder.sensors,
		"workers": builder.workers.size(),
		"frames": frames,
		"processorMicroseconds": processor,
		"medianProcessorMicroseconds": median(processor),
		"medianAllThreadsMicroseconds": median(process_all),
		"medianWallMicroseconds": median(wall),
		"coinsTaken": taken,
	}))
	get_tree().quit()


func live_coins() -> int:
	var n := 0
	for c in builder.coins:
		if is_instance_valid(c) and not c.is_queued_for_deletion():
			n += 1
	return n


func ticks() -> int:
	var n := 0
	for w in builder.workers:
		n += w.ticks
	return n


func steps() -> int:
	return builder.runner.steps if builder.runner != null else 0


# Nanoseconds: the main thread's processor time, all threads' together, and microseconds of
# wall-clock time.
func clocks() -> Dictionary:
	var all := 0
	var dir := Directory.new()
	if dir.open("/proc/self/task") == OK:
		dir.list_dir_begin(true)
		var task := dir.get_next()
		while task != "":
			all += schedstat("/proc/self/task/%s/schedstat" % task)
			task = dir.get_next()
		dir.list_dir_end()
	return {
		"thread": schedstat("/proc/self/task/%d/schedstat" % OS.get_process_id()),
		"process": all,
		"wall": OS.get_ticks_usec(),
	}


func schedstat(path: String) -> int:
	var f := File.new()
	if f.open(path, File.READ) != OK:
		return 0
	var line := f.get_line()
	f.close()
	return int(line.split(" ")[0])


func median(values: Array) -> float:
	var s := values.duplicate()
	s.sort()
	var n := s.size()
	return s[n / 2] if n % 2 == 1 else (s[n / 2 - 1] + s[n / 2]) / 2.0
