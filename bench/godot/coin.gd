# A coin: it goes when a body enters it.
extends Area


func _ready():
	connect("body_entered", self, "_on_body_entered")


func _on_body_entered(_body):
	queue_free()
