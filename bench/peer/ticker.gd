# The per-frame script of the scripts workload, the same step as bench/engine_bench.cpp's Ticker.
extends Spatial

export var angle = 0.0

func _process(delta):
	angle += delta * 90.0
