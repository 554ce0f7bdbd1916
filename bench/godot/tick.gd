# Trivial per-frame work, as the Runner level's ticking components do.
extends Node

var ticks := 0


func _process(_delta):
	ticks += 1
