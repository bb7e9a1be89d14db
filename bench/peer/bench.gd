# Times one workload over many frames, after a warm-up, and prints one line per round:
#   PEER workload=NAME n=COUNT round=R us=MICROSECONDS base_us=MICROSECONDS
# us is the cost per frame (or per instancing) with the workload in place; base_us the same
# frame with an empty tree, so the workload's own cost is us - base_us.
# Arguments after "--": workload=scripts|timer_nodes|tree_timers|instance_parse|instance,
# rounds=N, frames=N (timed frames a round), instancings=N (timed instancings a round),
# dir=DIR (where the instancing workloads write their scene file).
extends SceneTree

const Ticker = preload("res://ticker.gd")

var workload = "scripts"
var rounds = 5
var frames = 500
var warmup = 100
var instancings = 20
var warmup_instancings = 3
var dir = "/tmp"

var phase = "base"
var frame_in_phase = 0
var round_index = 0
var t0 = 0
var base_us = 0.0
var holder = null
var scene_path = ""
var packed = null
var timers = []
var instanced = null
var times = []

func _init():
	for a in OS.get_cmdline_args():
		var kv = a.split("=", false, 1)
		if kv.size() != 2:
			continue
		match kv[0]:
			"workload": workload = kv[1]
			"rounds": rounds = int(kv[1])
			"frames": frames = int(kv[1])
			"instancings": instancings = int(kv[1])
			"dir": dir = kv[1]

func _idle(_delta):
	frame_in_phase += 1
	if phase == "base" or phase == "loaded":
		_frame_phase()
	elif phase == "instancing":
		_instance_round()
	return false

# Warm-up frames, then `frames` timed frames; repeats for each round.
func _frame_phase():
	if frame_in_phase == warmup:
		t0 = OS.get_ticks_usec()
	elif frame_in_phase == warmup + frames:
		var us = float(OS.get_ticks_usec() - t0) / frames
		frame_in_phase = 0
		if phase == "base":
			base_us = us
			_set_up()
		else:
			print("PEER workload=%s n=%d round=%d us=%f base_us=%f" % [workload, _count(), round_index, us, base_us])
			round_index += 1
			if round_index == rounds:
				quit()

func _count():
	return 5000 if workload.begins_with("instance") else 10000

func _set_up():
	holder = Spatial.new()
	holder.name = "Holder"
	get_root().add_child(holder)
	match workload:
		"scripts":
			for i in 10000:
				var t = Ticker.new()
				t.name = "t%d" % i
				holder.add_child(t)
		"timer_nodes":
			# One Timer node per object, far in the future: they never fire while timed.
			for i in 10000:
				var t = Timer.new()
				t.name = "c%d" % i
				t.one_shot = true
				t.wait_time = 1e6 + i
				holder.add_child(t)
				t.start()
		"tree_timers":
			for i in 10000:
				timers.append(create_timer(1e6 + i))
		"instance_parse", "instance":
			scene_path = dir.plus_file("big.tscn")
			_write_scene()
			packed = load(scene_path)
			phase = "instancing"
			return
		_:
			printerr("unknown workload ", workload)
			quit(2)
	phase = "loaded"

# 500 groups of 9 items, each item carrying the ticker script with its angle set, the
# same tree as bench/engine_bench.cpp's writeScene.
func _write_scene():
	var root = Spatial.new()
	root.name = "Big"
	for i in 500:
		var group = Spatial.new()
		group.name = "Group %d" % i
		root.add_child(group)
		group.owner = root
		for k in 9:
			var item = Ticker.new()
			item.name = "Item %d" % k
			item.translation = Vector3(k, 0, i)
			item.angle = k * 10
			group.add_child(item)
			item.owner = root
	var scene = PackedScene.new()
	scene.pack(root)
	var err = ResourceSaver.save(scene_path, scene)
	if err != OK:
		printerr("cannot write ", scene_path, ": ", err)
		quit(2)
	root.free()

# One instancing a frame: the previous copy is freed inside the timed part, as our scene
# load replaces the previous scene. instance_parse reads and parses the file each time.
func _instance_round():
	if frame_in_phase <= 3:
		return  # a few frames between instancings, untimed
	frame_in_phase = 0
	var t = OS.get_ticks_usec()
	if instanced != null:
		instanced.free()
	var ps = packed
	if workload == "instance_parse":
		ps = ResourceLoader.load(scene_path, "", true)
	instanced = ps.instance()
	holder.add_child(instanced)
	times.append(OS.get_ticks_usec() - t)
	if times.size() == warmup_instancings + instancings:
		var timed = times.slice(warmup_instancings, times.size() - 1)
		var total = 0
		for x in timed:
			total += x
		print("PEER workload=%s n=%d round=%d us=%f base_us=%f" % [workload, _count(), round_index, float(total) / timed.size(), 0.0])
		times.clear()
		round_index += 1
		if round_index == rounds:
			quit()
